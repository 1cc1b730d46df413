/*
 * Parses the terrace-host command line and runs it, either editing the preference file or playing
 * the club app around a player process. RunHostCommand sorts the words into options, ResolvePaths
 * settles the data folder and preference file, and RunPrefs or RunOpen does the work. RunOpen
 * takes its locks, saves the first request, listens on the socket and then starts the player; from
 * there one loop answers calls, turns hand-offs into notices and further requests, and watches the
 * child process. Requests travel through the shared preference file, notices through the socket.
 * Exit code 2 means wrong usage and 1 a failure of the host itself.
 */
#include "apps/host/host_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <chrono>
#include <deque>
#include <filesystem>

#include "apps/host/club_host_app.h"
#include "apps/host/host_server.h"
#include "host/preference_keys.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/digests.h"
#include "platform/host_bridge/socket_host_bridge.h"

namespace Terrace::Host {

namespace {

using Clock = std::chrono::steady_clock;

// How long a club app takes to show the player again after a hand-off. It also lets
// the player save the keys it wrote while handing off (scene_id -2) before the next
// request is written, as on a device where the user taps some time later.
constexpr int kReentryDelayMs = 1000;

// Without a precision, to_chars gives the shortest text that reads back as the same float, such as
// 0.1. That fits easily in 32 bytes, so the error code is ignored. The result has no terminating
// zero, hence the string built from both ends.
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  return std::string(buffer, end);
}

// Anything that is neither int nor float is taken as a string; std::get would throw on a further
// alternative, so a new preference type needs a case here.
std::string ValueText(const PreferenceValue& value) {
  if (const int32_t* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&value)) return FloatText(*f);
  return std::get<std::string>(value);
}

// Depends on the order of the variant's alternatives: int, float, string. The quoting in "prefs
// list" tests index 2 and depends on it too.
const char* TypeName(const PreferenceValue& value) {
  switch (value.index()) {
    case 0: return "int";
    case 1: return "float";
    default: return "string";
  }
}

// The paths as typed; an empty one means the option was not given, and ResolvePaths fills it in.
struct CommonOptions {
  std::string dataDir, prefsPath;
};

// What the words after "open" amount to. Empty strings stand for options that were not given, and
// the features in then are shown in the order they were typed.
struct OpenCommand {
  HostFeature feature{};
  RequestOptions request;
  std::string service, hostSettingsPath, socketPath;
  std::string deny;  // permissions the user refuses ("camera,storage"), for the player
  std::vector<HostFeature> then;
  std::vector<std::string> playerArgs;
};

// The paths after defaults are applied; both are filled in when ResolvePaths succeeds.
struct Paths {
  std::string data, prefs;
};

// An explicit --data wins over the default from the environment. The folder is created here,
// before RunOpen puts its lock file in it and before the preferences are opened. A --prefs file
// may lie outside the data folder.
Result<Paths> ResolvePaths(const CommonOptions& common, const Environment& environment) {
  Paths paths;
  paths.data = common.dataDir;
  if (paths.data.empty()) {
    auto folder = DefaultDataFolder(environment);
    if (!folder) return Error{folder.ErrorText()};
    paths.data = folder.Value();
  }
  if (Status made = EnsureFolder(paths.data); !made) return Error{made.ErrorText()};
  paths.prefs = common.prefsPath.empty() ? paths.data + "/prefs" : common.prefsPath;
  return paths;
}

// Returns the exit code as well as printing, so that callers can end with "return Usage(...)".
int Usage(const HostContext& context, const std::string& error) {
  *context.err << "terrace-host: " << error << "\n" << HostUsage();
  return 2;
}

// list and get return from their own branches; set and delete change the store in memory and go on
// to the one Save at the end. The number of words is part of each match, so "list" with an extra
// word ends in the usage text.
int RunPrefs(const std::vector<std::string>& words, const Paths& paths, const HostContext& context) {
  std::ostream& out = *context.out;
  std::ostream& err = *context.err;
  FilePreferenceStore prefs(paths.prefs);
  const std::string sub = words.empty() ? "" : words[0];
  if (sub == "list" && words.size() == 1) {
    // The store has no iteration; its file's text form is public.
    auto text = ReadWholeFile(paths.prefs);
    // A preference file that cannot be read counts as empty: list then prints nothing and exits
    // with 0.
    const PreferenceMap entries = text ? ParsePreferences(text.Value()).entries : PreferenceMap{};
    for (const auto& [key, value] : entries) {
      // Quotes tell the string "1" from the int 1.
      const bool quoted = value.index() == 2;
      out << key << " = " << (quoted ? "\"" : "") << ValueText(value) << (quoted ? "\"" : "") << " (" << TypeName(value)
          << ")\n";
    }
    return 0;
  }
  if (sub == "get" && words.size() == 2) {
    auto value = prefs.Find(words[1]);
    if (!value) {
      err << "terrace-host: " << words[1] << " is not set\n";
      return 1;
    }
    out << ValueText(*value) << "\n";
    return 0;
  }
  if (sub == "delete" && words.size() == 2) {
    prefs.DeleteKey(words[1]);
  } else if (sub == "set" && words.size() == 4) {
    const std::string& key = words[1];
    const std::string& type = words[2];
    const std::string& text = words[3];
    const char* end = text.data() + text.size();
    if (key.empty()) return Usage(context, "prefs set needs a key");
    if (type == "int") {
      int32_t v = 0;
      auto [p, ec] = std::from_chars(text.data(), end, v);
      // from_chars stops at the first character it cannot use, so p != end refuses "12abc". A
      // number too large, such as 2147483648, comes back in ec.
      if (ec != std::errc() || p != end || text.empty()) return Usage(context, "not a 32-bit integer: " + text);
      prefs.SetInt(key, v);
    } else if (type == "float") {
      float v = 0;
      auto [p, ec] = std::from_chars(text.data(), end, v);
      if (ec != std::errc() || p != end || text.empty()) return Usage(context, "not a number: " + text);
      prefs.SetFloat(key, v);
    } else if (type == "string") {
      prefs.SetString(key, text);
    } else {
      return Usage(context, "the type is int, float or string, not " + type);
    }
  } else {
    return Usage(context, "prefs set KEY int|float|string VALUE, prefs get KEY, prefs delete KEY or prefs list");
  }
  // Reached by set and delete alone; until here nothing has been written to the file.
  if (Status saved = prefs.Save(); !saved) {
    err << "terrace-host: cannot save " << paths.prefs << ": " << saved.ErrorText() << "\n";
    return 1;
  }
  return 0;
}

// Works on a copy of the host's environment, as NAME=value strings for the spawn. The given
// settings replace inherited ones of the same name, while an empty service or deny leaves an
// inherited value in force. One service URL fills both the content host and the game service.
std::vector<std::string> ChildEnvironment(const Environment& environment, const std::string& socketPath,
                                          const std::string& service, const std::string& deny) {
  Environment merged = environment;
  merged["TERRACE_HOST_SOCKET"] = socketPath;
  if (!deny.empty()) merged["TERRACE_DENY_PERMISSIONS"] = deny;
  if (!service.empty()) {
    merged["TERRACE_CONTENT_HOST"] = service;
    merged["TERRACE_GAME_SERVICE"] = service;
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : merged) out.push_back(name + "=" + value);
  return out;
}

// Starts the program without waiting for it and returns its process id, which the caller has to
// reap. The pointer arrays refer to the caller's strings, which outlive the call; the casts are
// there because the C interface takes non-const pointers.
Result<pid_t> SpawnPlayer(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The player starts with default signal handling, whatever this process ignores.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  // Ignored signals stay ignored across exec, so a player started by a host that ignores SIGINT
  // would ignore it too. These three are put back to their default action in the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // The "p" form searches PATH when the name has no slash, which the last fallback of
  // FindPlayerExecutable needs. The error comes back as the return value and not in errno.
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  if (rc != 0) return Error{"cannot start " + program + ": " + std::strerror(rc)};
  return pid;
}

// Held while a host serves a data folder or a socket: a second host on either would
// take the first one's socket from under its player and write the same preferences.
// The lock goes with the process, however it ends; the file itself stays, empty.
Result<UniqueFd> HoldLock(const std::string& path, const std::string& what) {
  // A flock belongs to the open file, not to the process, so a player that inherited this
  // descriptor would keep the lock after the host had ended. O_CLOEXEC prevents that. The caller
  // must hold on to the returned descriptor, since closing it gives up the lock.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.Valid()) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  // LOCK_NB makes a second host fail at once with a message instead of waiting for the first to
  // end.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Error{"another terrace-host is running on " + what + "; give each club app its own --data"};
    return Error{"cannot lock " + path + ": " + std::strerror(errno)};
  }
  return fd;
}

// Follows the shell's convention for a process ended by a signal: SIGTERM, 15, gives 143 and
// SIGKILL, 9, gives 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int RunOpen(const OpenCommand& command, const Paths& paths, const HostContext& context) {
  auto print = [&context](std::string_view line) { *context.out << line << "\n" << std::flush; };
  auto fail = [&context](const std::string& why) {
    *context.err << "terrace-host: " << why << "\n";
    return 1;
  };

  HostAppSettings settings = DefaultHostAppSettings();
  if (!command.hostSettingsPath.empty()) {
    auto loaded = LoadHostAppSettings(command.hostSettingsPath);
    if (!loaded) return fail(loaded.ErrorText());
    settings = std::move(loaded).Value();
  }
  // --locale wins over the locale in the settings file, so Locale.getDefault() agrees with the
  // locale keys written to the preferences.
  if (!command.request.locale.empty()) settings.locale = command.request.locale;
  ClubHostApp app(settings, print);

  const std::string socketPath = command.socketPath.empty() ? DefaultHostSocketPath(paths.data) : command.socketPath;
  // Two locks, because --data and --socket can be set apart: two hosts may have different folders
  // and the same socket. Both locals live until RunOpen returns, and so do the locks.
  auto dataLock = HoldLock(paths.data + "/host.lock", "the data folder " + paths.data);
  if (!dataLock) return fail(dataLock.ErrorText());
  auto socketLock = HoldLock(socketPath + ".lock", "the socket " + socketPath);
  if (!socketLock) return fail(socketLock.ErrorText());

  FilePreferenceStore prefs(paths.prefs);
  // Saved before the player is started, so the request is already in the file when the player
  // first reads it.
  auto written = WriteFeatureRequest(prefs, command.feature, command.request, HostEntry::First);
  if (!written) return fail(written.ErrorText());
  print("host: open " + std::string(command.feature.name) + ": " + written.Value());

  // The socket has to be listening before the player is spawned, or the player's first attempt to
  // connect could fail.
  auto server = HostServer::Listen(socketPath, app);
  if (!server) return fail(server.ErrorText());

  const std::string program = FindPlayerExecutable(context.environment, context.selfExecutable);
  std::vector<std::string> playerArgs{"--host-socket", socketPath, "--data", paths.data};
  // The player gets --prefs just when the file is not the usual one inside the data folder.
  if (paths.prefs != paths.data + "/prefs") {
    playerArgs.push_back("--prefs");
    playerArgs.push_back(paths.prefs);
  }
  playerArgs.insert(playerArgs.end(), command.playerArgs.begin(), command.playerArgs.end());
  const auto environment = ChildEnvironment(context.environment, socketPath, command.service, command.deny);

  // Used for the first start and for restarts, so a restarted player gets the same arguments and
  // environment.
  auto start = [&]() -> Result<pid_t> {
    auto pid = SpawnPlayer(program, playerArgs, environment);
    if (pid) print("host: started " + program + " (pid " + std::to_string(pid.Value()) + ")");
    return pid;
  };
  auto spawned = start();
  if (!spawned) return fail(spawned.ErrorText());
  pid_t pid = spawned.Value();

  std::deque<HostFeature> pending(command.then.begin(), command.then.end());
  std::optional<Clock::time_point> reentryAt;  // when to show the player again
  std::optional<Clock::time_point> quitAt;     // when the quit was asked (or the last signal sent)
  // Counts the steps towards a forced end: 0 none, 1 SIGTERM, 2 SIGKILL. Above 0 it also rules out
  // a restart.
  int signalsSent = 0;
  int connectionsSeen = 0;
  // Takes the next feature off the queue and writes its request. The queue must not be empty:
  // reentryAt is set just when something is pending, the restart branch tests for it, and an
  // interrupt clears both together.
  auto showAgain = [&]() -> bool {
    HostFeature next = pending.front();
    pending.pop_front();
    // The player writes to the same preference file, so the store is polled before this host
    // changes and saves it.
    prefs.Poll();
    auto keys = WriteFeatureRequest(prefs, next, command.request, HostEntry::Reentry);
    if (!keys) {
      print("host: cannot write the next request: " + keys.ErrorText());
      return false;
    }
    print("host: open " + std::string(next.name) + " again: " + keys.Value());
    return true;
  };
  // Starts the grace period as well as sending the notice. The result of the send can be ignored,
  // because a player that missed the notice gets a signal once the time is up.
  auto askToQuit = [&] {
    print("host: no more requests; asking the player to quit");
    (void)server.Value()->SendNotice("quit");
    quitAt = Clock::now();
  };

  for (;;) {
    // Runs at most once, since it sets signalsSent. Clearing the queue and the re-entry time keeps
    // the player from being shown or started again, and setting quitAt starts the wait before
    // SIGKILL.
    if (context.interrupted && *context.interrupted && signalsSent == 0) {
      print("host: interrupted; stopping the player");
      ::kill(pid, SIGTERM);
      signalsSent = 1;
      quitAt = Clock::now();
      pending.clear();
      reentryAt.reset();
    }
    // The player's calls are answered in this step, so the hand-offs they leave in the app are
    // taken right after it.
    server.Value()->Step(50);
    if (server.Value()->Connections() != connectionsSeen) {
      connectionsSeen = server.Value()->Connections();
      print("host: the player connected");
    }

    for (const HandOff& handOff : app.TakeHandOffs()) {
      // Once a re-entry or a quit is under way, further hand-offs are dropped. A player that calls
      // both quitUnityActivity and moveTaskToBack thus uses up one pending request, not two.
      if (quitAt || reentryAt) continue;
      print(handOff.kind == HandOffKind::QuitActivity ? "host: the player handed back to " + handOff.className
                                                      : "host: the player went to the background");
      (void)server.Value()->SendNotice("pause");
      if (!pending.empty()) reentryAt = Clock::now() + std::chrono::milliseconds(kReentryDelayMs);
      else askToQuit();
    }
    if (reentryAt && Clock::now() >= *reentryAt) {
      reentryAt.reset();
      if (showAgain()) (void)server.Value()->SendNotice("resume");
      else askToQuit();
    }

    int status = 0;
    // With WNOHANG this returns 0 while the player runs and its id once it has ended. The loop
    // then returns or takes a new pid, so no later signal goes to the old one.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      const int code = ExitCodeOf(status);
      print("host: the player exited with code " + std::to_string(code));
      // A player that quit by itself while the club app still has requests is started
      // again, as the app would start it for the next one.
      if (!quitAt && signalsSent == 0 && !pending.empty()) {
        // The restart serves the next request itself. A re-entry left scheduled would take another
        // from the queue, which might be empty by then.
        reentryAt.reset();
        if (!showAgain()) return code;
        auto again = start();
        if (!again) return fail(again.ErrorText());
        pid = again.Value();
        continue;
      }
      return code;
    }

    // Each stage gets a full grace period. With quitGraceMs at 5000, a player that ignores the
    // quit notice gets SIGTERM after about 5 seconds and SIGKILL after about 10; after an
    // interrupt SIGTERM has already gone out, so SIGKILL comes next. After that the loop just
    // waits for the process to end.
    if (quitAt && Clock::now() - *quitAt > std::chrono::milliseconds(context.quitGraceMs) && signalsSent < 2) {
      const int signal = signalsSent == 0 ? SIGTERM : SIGKILL;
      print(std::string("host: the player did not quit; sending ") + (signal == SIGTERM ? "SIGTERM" : "SIGKILL"));
      ::kill(pid, signal);
      ++signalsSent;
      quitAt = Clock::now();
    }
  }
}

}  // namespace

// Writes the keys a feature reads at its start, saves them in one go and returns them as
// "key=value, key=value" for the host's log line. RunOpen uses it for the first request and for
// each later one; the entry decides whether from_unity is written.
Result<std::string> WriteFeatureRequest(PreferenceStore& prefs, const HostFeature& feature,
                                        const RequestOptions& request, HostEntry entry) {
  std::string summary;
  auto note = [&summary](const std::string& key, const std::string& value) {
    if (!summary.empty()) summary += ", ";
    summary += key + "=" + value;
  };
  PrefKeys::scene_id.Write(prefs, feature.sceneId);
  note(std::string(PrefKeys::scene_id.name), std::to_string(feature.sceneId));
  if (entry == HostEntry::Reentry) {
    PrefKeys::from_unity.Write(prefs, 1);
    note(std::string(PrefKeys::from_unity.name), "1");
  }
  // Without --user the identity keys are left as they are in the store.
  if (request.user) {
    const UserDetails& u = *request.user;
    PrefKeys::user_email.Write(prefs, u.email);
    PrefKeys::user_firstname.Write(prefs, u.firstName);
    PrefKeys::user_lastname.Write(prefs, u.lastName);
    note(std::string(PrefKeys::user_email.name), u.email);
    note(std::string(PrefKeys::user_firstname.name), u.firstName);
    note(std::string(PrefKeys::user_lastname.name), u.lastName);
    if (feature.votingIdentity) {
      // The space goes in with the last name, so a user with a first name alone gets no trailing
      // space.
      const std::string username = u.firstName + (u.lastName.empty() ? "" : " " + u.lastName);
      PrefKeys::email.Write(prefs, u.email);
      PrefKeys::username.Write(prefs, username);
      note(std::string(PrefKeys::email.name), u.email);
      note(std::string(PrefKeys::username.name), username);
    }
  }
  if (!request.locale.empty()) {
    // The two keys want different separators, so either spelling is accepted: es-ES and es_ES both
    // give es-ES for feature_locale and es_ES for facepaint_locale.
    std::string hyphen = request.locale, underscore = request.locale;
    for (char& c : hyphen)
      if (c == '_') c = '-';
    for (char& c : underscore)
      if (c == '-') c = '_';
    PrefKeys::feature_locale.Write(prefs, hyphen);
    PrefKeys::facepaint_locale.Write(prefs, underscore);
    note(std::string(PrefKeys::feature_locale.name), hyphen);
    note(std::string(PrefKeys::facepaint_locale.name), underscore);
  }
  if (feature.ssoTicket) {
    // A new ticket is made on every call, so a re-entry does not repeat the one before.
    const std::string ticket = "ST-" + NewUuidV4();
    PrefKeys::sso_ticket.Write(prefs, ticket);
    note(std::string(PrefKeys::sso_ticket.name), ticket);
  }
  if (Status saved = prefs.Save(); !saved) return Error{"cannot save the preferences: " + saved.ErrorText()};
  return summary;
}

// Tries three places in order. TERRACE_PLAYER is taken as given, without a check, so a wrong path
// shows up as a failed start. The bare name at the end is left for the PATH search in SpawnPlayer.
std::string FindPlayerExecutable(const Environment& environment, const std::string& selfExecutable) {
  std::string named = EnvironmentValue(environment, "TERRACE_PLAYER");
  if (!named.empty()) return named;
  if (!selfExecutable.empty()) {
    // For a host at /opt/t/host/terrace-host this is /opt/t/host/../player/terrace-player,
    // returned as /opt/t/player/terrace-player. It is used when it can be executed.
    std::filesystem::path beside = std::filesystem::path(selfExecutable).parent_path() / ".." / "player" / "terrace-player";
    if (::access(beside.c_str(), X_OK) == 0) return beside.lexically_normal().string();
  }
  return "terrace-player";
}

// Printed by --help and after each usage error. The parser in RunHostCommand does not read it, so
// a new option has to be added in both places.
const char* HostUsage() {
  return "usage: terrace-host [--data DIR] [--prefs FILE] COMMAND\n"
         "  prefs set KEY int|float|string VALUE   write a key of the shared preference store\n"
         "  prefs get KEY                          print a key's value (exit 1 when it is not set)\n"
         "  prefs delete KEY                       remove a key\n"
         "  prefs list                             every key with its value and type\n"
         "  open FEATURE [options] [player options]\n"
         "      FEATURE: penalty|voting|season|portal|facepaint|teams|gallery\n"
         "      --user EMAIL FIRST LAST   the signed-in user\n"
         "      --locale TAG              e.g. es-ES: feature_locale, facepaint_locale and Locale.getDefault()\n"
         "      --service URL             the content host and game service for the player\n"
         "      --deny PERMISSIONS        permissions the user refuses, e.g. camera or camera,storage\n"
         "      --host-settings FILE      KEY=VALUE: dispatcher_classes, analytics_classes, locale\n"
         "      --then FEATURE            after a hand-off, show the player again with this request (repeatable)\n"
         "      --socket PATH             the bridge's socket (default: DATA/host.sock)\n"
         "      --                        everything after it goes to the player\n"
         "  Other options go to terrace-player. The player is $TERRACE_PLAYER, else\n"
         "  ../player/terrace-player beside terrace-host, else terrace-player on the PATH.\n";
}

// Parses in two stages: the global options up to the first other word, which is the command, then
// that command's own words. Files and folders are left alone until the whole line has been
// accepted.
int RunHostCommand(const std::vector<std::string>& args, const HostContext& context) {
  CommonOptions common;
  std::vector<std::string> words;
  OpenCommand open;
  bool isOpen = false;
  size_t i = 0;
  // Takes the next word as an option's value and moves i onto it, so the loop's own step goes on
  // to the word after. At the end of the line it returns false and leaves the target unchanged. A
  // word that starts with dashes is accepted as a value.
  auto value = [&](std::string& into) {
    if (i + 1 >= args.size()) return false;
    into = args[++i];
    return true;
  };
  // Global options, then the command.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      *context.out << HostUsage();
      return 0;
    }
    if (a == "--data") {
      if (!value(common.dataDir)) return Usage(context, "--data needs a folder");
    } else if (a == "--prefs") {
      if (!value(common.prefsPath)) return Usage(context, "--prefs needs a file");
    } else {
      break;
    }
  }
  if (i >= args.size()) return Usage(context, "no command");
  const std::string command = args[i++];
  if (command == "prefs") {
    // The rest goes to RunPrefs word for word, so --data and --prefs have to come before "prefs".
    for (; i < args.size(); ++i) words.push_back(args[i]);
  } else if (command == "open") {
    isOpen = true;
    if (i >= args.size()) return Usage(context, "open needs a feature: " + HostFeatureNames());
    auto feature = FindHostFeature(args[i]);
    if (!feature) return Usage(context, "unknown feature " + args[i] + " (" + HostFeatureNames() + ")");
    open.feature = *feature;
    for (++i; i < args.size(); ++i) {
      const std::string& a = args[i];
      std::string v;
      if (a == "--") {
        // Copies the rest untouched, which lets the player be given words that this loop would
        // take for itself, such as --data.
        open.playerArgs.insert(open.playerArgs.end(), args.begin() + static_cast<long>(i) + 1, args.end());
        break;
      } else if (a == "--user") {
        // Three words must follow: with --user at index 2 the last is at 5, so at least six are
        // needed.
        if (i + 3 >= args.size()) return Usage(context, "--user needs EMAIL FIRST LAST");
        open.request.user = UserDetails{args[i + 1], args[i + 2], args[i + 3]};
        i += 3;
      } else if (a == "--locale") {
        // An empty tag is refused because an empty locale means "not given" further on.
        if (!value(open.request.locale) || open.request.locale.empty()) return Usage(context, "--locale needs a tag, e.g. es-ES");
      } else if (a == "--service") {
        if (!value(open.service)) return Usage(context, "--service needs a URL");
      } else if (a == "--deny") {
        if (!value(open.deny) || open.deny.empty()) return Usage(context, "--deny needs permissions, e.g. camera");
      } else if (a == "--host-settings") {
        if (!value(open.hostSettingsPath)) return Usage(context, "--host-settings needs a file");
      } else if (a == "--socket") {
        if (!value(open.socketPath)) return Usage(context, "--socket needs a path");
      } else if (a == "--then") {
        if (!value(v)) return Usage(context, "--then needs a feature");
        auto next = FindHostFeature(v);
        if (!next) return Usage(context, "unknown feature " + v + " (" + HostFeatureNames() + ")");
        open.then.push_back(*next);
      } else if (a == "--data") {
        if (!value(common.dataDir)) return Usage(context, "--data needs a folder");
      } else if (a == "--prefs") {
        if (!value(common.prefsPath)) return Usage(context, "--prefs needs a file");
      } else {
        // Words not known here are passed on without a message, a misspelled option and --help
        // included.
        open.playerArgs.push_back(a);
      }
    }
  } else {
    return Usage(context, "unknown command " + command);
  }

  // Comes after parsing because it may create the data folder, which a usage error should not do.
  auto paths = ResolvePaths(common, context.environment);
  if (!paths) {
    *context.err << "terrace-host: " << paths.ErrorText() << "\n";
    return 1;
  }
  return isOpen ? RunOpen(open, paths.Value(), context) : RunPrefs(words, paths.Value(), context);
}

}  // namespace Terrace::Host
