// The two storage back ends as the service's tests use them: a fresh SQLite file or a
// fresh PostgreSQL database on the throwaway cluster that CTest starts for these tests
// (the "postgres" fixture, tests/service/postgres_cluster.sh). Each test gets its own,
// dropped when it ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/service/service_database.h"
#include "platform/digests.h"
#include "tests/support/temp_dir.h"

namespace Terrace::ServiceTesting {

using Service::ServiceDatabase;

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The cluster's own database, for creating and dropping the tests' ones.
inline std::string PostgresAdminUrl() { return TERRACE_TEST_POSTGRES_URL; }

// One database for one test: an SQLite file in a temporary folder or a new PostgreSQL
// database. Where() is what --db takes.
class TestDatabase {
 public:
  explicit TestDatabase(Backend backend) : backend_(backend) {
    if (backend == Backend::Sqlite) {
      where_ = (dir_ / "service.db").string();
      return;
    }
    name_ = "t_" + NewUuidV4();
    for (char& c : name_)
      if (c == '-') c = '_';
    auto admin = ServiceDatabase::Open(PostgresAdminUrl());
    if (!admin) {
      ADD_FAILURE() << "the test PostgreSQL cluster is not running: " << admin.ErrorText();
      return;
    }
    if (auto made = admin.Value()->Exec("CREATE DATABASE " + name_ + " TEMPLATE template0"); !made)
      ADD_FAILURE() << made.ErrorText();
    const std::string base = PostgresAdminUrl();
    const size_t query = base.find('?');
    const size_t slash = base.rfind('/', query);
    where_ = base.substr(0, slash + 1) + name_ + (query == std::string::npos ? "" : base.substr(query));
  }
  ~TestDatabase() {
    if (name_.empty()) return;
    if (auto admin = ServiceDatabase::Open(PostgresAdminUrl()))
      admin.Value()->Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Backend Kind() const { return backend_; }
  const std::string& Where() const { return where_; }
  std::unique_ptr<ServiceDatabase> Open() const {
    auto db = ServiceDatabase::Open(where_);
    EXPECT_TRUE(db.Ok()) << db.ErrorText();
    return db ? std::move(db).Value() : nullptr;
  }

 private:
  Backend backend_;
  Terrace::Testing::TempDir dir_{"terrace-db"};
  std::string name_;
  std::string where_;
};

}  // namespace Terrace::ServiceTesting
