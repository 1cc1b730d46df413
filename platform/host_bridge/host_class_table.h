// An in-process model of a host app's Android classes: classes by name with static
// fields, static methods, constructors and instance methods given as handlers, and the
// objects the host owns (ids handed to the player as references). It answers a
// HostRequest as the Android runtime would, with the same not-found errors. The test
// bridge (FakeHostBridge) and the desktop host stand-in (terrace-host) both run on it;
// it is not a bridge itself and logs nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_bridge/host_bridge.h"

namespace Terrace {

// An object owned by the host. `label` is what the host shows for it in its call lines
// (an intent: "getIntentForStartPageView(AR_PORTAL, )"); `fields` hold the handlers'
// own state.
struct HostObject {
  int64_t id = 0;
  std::string className;
  std::string label;
  std::map<std::string, HostValue, std::less<>> fields;
  HostObjectRef Ref() const { return {id, className}; }
};

struct HostClassDefinition;  // the handlers of one class (in the .cpp)

class HostClassTable {
 public:
  using StaticHandler = std::function<Result<HostValue>(HostClassTable& table, const HostArgs& args)>;
  using InstanceHandler =
      std::function<Result<HostValue>(HostClassTable& table, HostObject& self, const HostArgs& args)>;
  // Fills in the new object; the call's result is the object's reference.
  using ConstructorHandler = std::function<Status(HostClassTable& table, HostObject& self, const HostArgs& args)>;

  static constexpr int kAnyArity = -1;

  class ClassBuilder {
   public:
    ClassBuilder& StaticField(std::string name, HostValue value);
    ClassBuilder& StaticMethod(std::string name, int arity, StaticHandler handler);
    ClassBuilder& Method(std::string name, int arity, InstanceHandler handler);
    // Without one, a class has a no-argument constructor that does nothing.
    ClassBuilder& Constructor(int arity, ConstructorHandler handler);

   private:
    friend class HostClassTable;
    HostClassDefinition* definition_ = nullptr;
  };

  HostClassTable();
  ~HostClassTable();
  HostClassTable(const HostClassTable&) = delete;
  HostClassTable& operator=(const HostClassTable&) = delete;

  // Defines (or redefines, from scratch) a class.
  ClassBuilder Define(std::string className);
  void Remove(std::string_view className);
  bool Has(std::string_view className) const;
  std::vector<std::string> ClassNames() const;  // sorted

  HostObjectRef NewObject(std::string className, std::string label = "");
  HostObject* FindObject(int64_t id);
  const HostObject* FindObject(int64_t id) const;

  // Answers one call, e.g. Error "java.lang.ClassNotFoundException: com.x.Y".
  Result<HostValue> Handle(const HostRequest& request);

 private:
  std::map<std::string, std::unique_ptr<HostClassDefinition>, std::less<>> classes_;
  std::map<int64_t, HostObject> objects_;
  int64_t nextId_ = 1;
};

// Argument helpers for handlers: the argument as a string ("" when absent or not a
// string), and a short readable form ("AR_PORTAL", "3", "null", an object's label).
std::string HostStringArg(const HostArgs& args, size_t index);
std::string HostArgText(const HostClassTable& table, const HostValue& value);

}  // namespace Terrace
