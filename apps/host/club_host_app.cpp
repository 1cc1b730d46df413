/*
 * Plays the part of the host app: it answers the player's calls to Java classes from a table that
 * is filled once, on construction, from the settings. Settings come from defaults, which a text of
 * KEY=VALUE lines can replace key by key. Handle passes each request to the table and then prints
 * one line that shows the call and its outcome. Calls that would leave the player, such as
 * quitting or going to the background, only add a hand-off to a list, which the owner collects
 * with TakeHandOffs.
 */
#include "apps/host/club_host_app.h"

#include "platform/atomic_file.h"
#include "platform/host_bridge/host_bridge.h"
#include "platform/host_bridge/host_services.h"

namespace Terrace::Host {

namespace {

// Carriage returns count as blanks, so a file with Windows line ends gives the same keys and
// values. Text that is all blanks becomes an empty string.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> SplitList(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string_view::npos) comma = s.size();
    std::string item = Trim(s.substr(start, comma - start));
    // Empty items are dropped, so "a, ,b," gives "a" and "b", and an empty text gives an empty
    // list.
    if (!item.empty()) out.push_back(std::move(item));
    start = comma + 1;
  }
  return out;
}

// "es-ES" or "es_ES" -> {"es", "ES"}; "fr" -> {"fr", ""}.
std::pair<std::string, std::string> SplitLocale(std::string_view tag) {
  // Cuts at the first separator only: "zh-Hant-TW" becomes "zh" and "Hant-TW".
  size_t sep = tag.find_first_of("-_");
  if (sep == std::string_view::npos) return {std::string(tag), ""};
  return {std::string(tag.substr(0, sep)), std::string(tag.substr(sep + 1))};
}

// An argument as the call lines show it: strings quoted, host objects by their label.
std::string ShownArg(const HostClassTable& table, const HostValue& value) {
  if (const std::string* s = value.AsString()) return "\"" + *s + "\"";
  return HostArgText(table, value);
}

// Checks the first argument of the methods that take an intent. Problems come back as an Error
// worded like the Java exception, not as a C++ exception; success is an empty value, as from a
// void method.
Result<HostValue> RequireIntent(HostClassTable& table, std::string_view method, const HostArgs& args) {
  const HostObjectRef* ref = args.empty() ? nullptr : args[0].AsObject();
  const HostObject* object = ref ? table.FindObject(ref->id) : nullptr;
  // Tested before the class, because a null argument has no object either and would otherwise be
  // reported as the wrong type. A reference whose id is not in the table falls through to the
  // second error.
  if (args.empty() || args[0].IsNull())
    return Error{"java.lang.NullPointerException: " + std::string(method) + " got a null intent"};
  if (!object || object->className != kIntentClass)
    return Error{"java.lang.IllegalArgumentException: " + std::string(method) + " expects an Intent, got " +
                 DescribeHostValue(args[0])};
  return HostValue();
}

}  // namespace

const std::vector<std::string>& DefaultDispatcherClasses() {
  static const std::vector<std::string> names{
      "com.quillon.tarvexar.UnityDispatcherActivity",        // common dispatcher's quit
      "com.quillon.kzqmvp.UnityDispatcherActivity",          // face paint and voting quit
      "com.quillon.marvelafacepaintar.UnityDispatcherActivity",  // portal exit
      "com.quillon.vantorsar.UnityDispatcherActivity",       // global analytics bridge
      "com.quillon.hjqbxtar.UnityDispatcherActivity",        // portal analytics bridge
  };
  return names;
}

const std::vector<std::string>& DefaultAnalyticsClasses() {
  static const std::vector<std::string> names{
      "com.quillon.vantorsar.analytics.ARNativeAnalyticsService",
      "com.quillon.hjqbxtar.analytics.ARNativeAnalyticsService",
  };
  return names;
}

HostAppSettings DefaultHostAppSettings() {
  HostAppSettings settings;
  settings.dispatcherClasses = DefaultDispatcherClasses();
  settings.analyticsClasses = DefaultAnalyticsClasses();
  return settings;
}

// Starts from the defaults, so a key that is absent keeps its default and an empty text gives them
// all. A list key replaces the whole list: "analytics_classes=" leaves no analytics classes at
// all. When a key is repeated the last line wins, and the first bad line ends the parse with an
// error.
Result<HostAppSettings> ParseHostAppSettings(std::string_view text, const std::string& nameForErrors) {
  HostAppSettings settings = DefaultHostAppSettings();
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the number in an error is the one an
    // editor shows.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' divides the line; later ones belong to the value.
    size_t eq = line.find('=');
    const std::string where = nameForErrors + ":" + std::to_string(number) + ": ";
    if (eq == std::string::npos) return Error{where + "expected KEY=VALUE"};
    std::string key = Trim(std::string_view(line).substr(0, eq));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (key == "dispatcher_classes") settings.dispatcherClasses = SplitList(value);
    else if (key == "analytics_classes") settings.analyticsClasses = SplitList(value);
    else if (key == "locale") settings.locale = value;
    else return Error{where + "unknown key " + key + " (dispatcher_classes, analytics_classes, locale)"};
  }
  return settings;
}

// A file that cannot be read is an error and does not fall back to the defaults. The path is also
// the prefix of parse errors, as in "path:3: expected KEY=VALUE".
Result<HostAppSettings> LoadHostAppSettings(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return Error{text.ErrorText()};
  return ParseHostAppSettings(text.Value(), path);
}

ClubHostApp::ClubHostApp(HostAppSettings settings, Printer print)
    : settings_(std::move(settings)), print_(std::move(print)) {
  DefineClasses();
}

// Runs once, from the constructor; later changes to the settings would not reach the table. Some
// of the handlers keep `this` to record hand-offs, so the app must stay at the same address for as
// long as the table can call them.
void ClubHostApp::DefineClasses() {
  // The player's own activity: the current activity, which starts services and can be
  // sent to the background.
  HostObjectRef activity = classes_.NewObject(std::string(kPlayerActivityClass), "activity");
  // The activity object is made before its class is defined, because the definition takes it as
  // the value of the static field.
  classes_.Define(std::string(kPlayerActivityClass))
      .StaticField(std::string(kCurrentActivityField), activity)
      .Method("startService", 1,
              [](HostClassTable& table, HostObject&, const HostArgs& args) {
                return RequireIntent(table, "startService", args);
              })
      // The device's browser and share sheet, asked on the player's behalf; the printed
      // call line is what a test or a developer reads.
      .StaticMethod(std::string(kOpenUrlMethod), 1,
                    [](HostClassTable&, const HostArgs&) { return Result<HostValue>(HostValue(true)); })
      .StaticMethod(std::string(kSharePictureMethod), 2,
                    [](HostClassTable&, const HostArgs&) { return Result<HostValue>(HostValue(true)); })
      .Method("moveTaskToBack", 1, [this](HostClassTable&, HostObject& self, const HostArgs&) -> Result<HostValue> {
        // Nothing is really sent to the background: the request is noted for the owner and the
        // call reports success.
        handOffs_.push_back({HandOffKind::TaskToBack, self.className});
        return HostValue(true);
      });

  const auto [language, country] = SplitLocale(settings_.locale);
  classes_.Define(std::string(kLocaleClass))
      .StaticMethod("getDefault", 0,
                    [language = language, country = country](HostClassTable& table, const HostArgs&) {
                      HostObjectRef ref = table.NewObject(std::string(kLocaleClass),
                                                          "locale=" + language + (country.empty() ? "" : "_" + country));
                      HostObject* locale = table.FindObject(ref.id);
                      locale->fields["language"] = language;
                      locale->fields["country"] = country;
                      return Result<HostValue>(HostValue(ref));
                    })
      .Method("getLanguage", 0,
              [](HostClassTable&, HostObject& self, const HostArgs&) {
                return Result<HostValue>(self.fields["language"]);
              })
      .Method("getCountry", 0, [](HostClassTable&, HostObject& self, const HostArgs&) {
        return Result<HostValue>(self.fields["country"]);
      });

  // Has no methods: intents are made, handed on and recognised by their class name in
  // RequireIntent.
  classes_.Define(std::string(kIntentClass));

  for (const std::string& name : settings_.dispatcherClasses) {
    classes_.Define(name)
        .Method("quitUnityActivity", 0,
                [this](HostClassTable&, HostObject& self, const HostArgs&) -> Result<HostValue> {
                  // The class name tells the owner which of the configured dispatchers was asked
                  // to quit.
                  handOffs_.push_back({HandOffKind::QuitActivity, self.className});
                  return HostValue();
                })
        .Method("startIntent", 1, [](HostClassTable& table, HostObject&, const HostArgs& args) {
          return RequireIntent(table, "startIntent", args);
        });
  }

  // The analytics intent factories take the activity first; the intent shows the
  // factory and the remaining arguments.
  auto factory = [](std::string method) {
    return [method](HostClassTable& table, const HostArgs& args) -> Result<HostValue> {
      std::string label = "intent=" + method + "(";
      // Starts at 1 to leave out the activity. Three arguments a, b, c give "intent=NAME(b, c)",
      // and the activity alone gives "intent=NAME()".
      for (size_t i = 1; i < args.size(); ++i) {
        if (i > 1) label += ", ";
        label += HostArgText(table, args[i]);
      }
      label += ")";
      return HostValue(table.NewObject(std::string(kIntentClass), label));
    };
  };
  for (const std::string& name : settings_.analyticsClasses) {
    // The argument counts include the activity.
    classes_.Define(name)
        .StaticMethod("getIntentForStartPageView", 3, factory("getIntentForStartPageView"))
        .StaticMethod("getIntentForEndPageView", 1, factory("getIntentForEndPageView"))
        .StaticMethod("getIntentForTrackCustomWithResource", 5, factory("getIntentForTrackCustomWithResource"));
  }
}

std::string ClubHostApp::CallLine(const HostRequest& request, const Result<HostValue>& result) const {
  std::string className = request.className;
  // A call on an object names it by id, so the class is looked up in the table. If the id is
  // unknown, the name in the request is shown.
  if (request.kind == HostCallKind::Call) {
    if (const HostObject* self = classes_.FindObject(request.object.id)) className = self->className;
  }
  std::string line = "host: ";
  switch (request.kind) {
    case HostCallKind::Construct: line += "new " + className; break;
    case HostCallKind::GetStatic: line += "get " + request.member + " on " + className; break;
    case HostCallKind::CallStatic:
    case HostCallKind::Call: line += request.member + " on " + className; break;
  }
  for (const HostValue& arg : request.args) line += " " + ShownArg(classes_, arg);
  // An error is always shown. A null result adds nothing, so a void method ends after its
  // arguments, and neither does a new object; a method that returns the string es ends in -> "es".
  if (!result) {
    line += " -> " + result.ErrorText();
  } else if (request.kind != HostCallKind::Construct && !result.Value().IsNull()) {
    line += " -> " + ShownArg(classes_, result.Value());
  }
  return line;
}

// The table answers first because the printed line includes the result. Failed calls are printed
// too, and the result goes back to the caller unchanged.
Result<HostValue> ClubHostApp::Handle(const HostRequest& request) {
  Result<HostValue> result = classes_.Handle(request);
  if (print_) print_(CallLine(request, result));
  return result;
}

std::vector<HandOff> ClubHostApp::TakeHandOffs() {
  std::vector<HandOff> out;
  // The swap empties the member, so each hand-off is given out once, in the order recorded. A
  // second call with nothing new returns an empty list.
  out.swap(handOffs_);
  return out;
}

}  // namespace Terrace::Host
