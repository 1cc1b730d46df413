/*
 * Turns a content folder, or one document of it, into screenshots and a single HTML page. Preview
 * works out which features the target holds, lets ToursFor choose a timed script for each, starts
 * a service on the content and runs one host per screen size against it. The service has to be
 * listening before the first host starts, because its address is read from its log, and it stays
 * up until the last tour ends. The processes hand back nothing but files: the page is built from
 * whichever pictures exist in the shots folder, next to the validator's findings.
 */
#include "apps/club/preview.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "apps/club/validator.h"
#include "facepaint/division_selector.h"
#include "host/preference_keys.h"

// POSIX leaves it to the program to declare this variable; Spawn copies it for its children.
extern char** environ;

namespace fs = std::filesystem;

namespace Terrace::Club {

namespace {

// One screen the tours run on. The name goes into data folder and picture file names, so it must
// be unique among the sizes or parallel hosts would share a folder; the label is the column
// heading on the sheet.
struct Size {
  const char* name;
  const char* label;
  int width, height;
};
constexpr Size kSizes[] = {
    {"phone", "phone portrait 1080x1920", 1080, 1920},
    {"tall", "tall phone 1125x2436", 1125, 2436},
    {"tablet", "tablet 1536x2048", 1536, 2048},
};

// One step of a feature's tour: a script line, or a screenshot with its caption.
struct Step {
  // When the host is to run the step, written after "at" in the script. The steps of a tour are
  // listed with rising times.
  double at;
  std::string command;  // "" : a screenshot
  std::string shot;     // file stem of the screenshot
  std::string caption;
};

// What Preview needs to run one feature and lay out its part of the sheet. The feature name is the
// host's argument and also the prefix of the data folders, so two tours with one name would
// overwrite each other.
struct Tour {
  std::string feature;  // terrace-host open FEATURE
  std::string title;
  std::vector<Step> steps;
  std::vector<std::string> hostArgs;  // e.g. --deny camera,storage
  std::string shareCard;               // a picture the feature writes to the pictures folder
};

Step Shot(double at, std::string stem, std::string caption) { return Step{at, "", std::move(stem), std::move(caption)}; }
Step Do(double at, std::string command) { return Step{at, std::move(command), "", ""}; }

// Screen positions in scripts are for a 1080x1920 screen; other sizes scale them.
std::string Scaled(const std::string& command, const Size& size) {
  // Rewrites one script command for another screen size. Only the first word is parsed at first,
  // since it decides whether numbers follow that are pixels.
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  // Taps name a widget, and turn and walk do not carry screen positions, so these pass through
  // unchanged.
  if (verb != "swipe" && verb != "down" && verb != "move") return command;
  std::ostringstream out;
  out << verb;
  std::vector<double> numbers;
  double n;
  while (in >> n) numbers.push_back(n);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    double v = numbers[i];
    // Even positions are x and odd ones y; the fifth number of a swipe is its duration and keeps
    // its value. On 1125x2436 the point 540 330 is multiplied by 1125/1080 and 2436/1920, giving
    // 562.5 and 418.7, and is written as 562 418 because pixels are cut to whole numbers.
    if (verb != "swipe" || i < 4) v *= (i % 2 == 0) ? size.width / 1080.0 : size.height / 1920.0;
    out << ' ' << (verb == "swipe" && i == 4 ? numbers[i] : static_cast<double>(static_cast<long>(v)));
  }
  return out.str();
}

// The first team of the team picker's first league, as the picker names its button
// ("01_albufera_logo.png" -> albufera); "" when the content lists none.
std::string FirstTeamOf(const fs::path& root) {
  // The league constant starts with a slash, which is dropped: joining an absolute path to root
  // would discard root altogether.
  std::ifstream in(root / (std::string(Facepaint::DivisionSelector::kFirstLeague).substr(1) + "/teams.txt"));
  std::string line;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a Windows line ending on the line, where it would
    // become part of the text TeamIdOfLine parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that give no team id are passed over, so the first line that does give one decides.
    if (auto id = Facepaint::DivisionSelector::TeamIdOfLine(line)) return *id;
  }
  return "";
}

// Builds the tours in a fixed order, whatever order the features were found in. Each screenshot is
// timed just before the command that leaves its screen, such as the penalty menu at 4.0 and the
// tap on its play button at 4.2. Each tour must end with quit, because Preview waits for the host
// to exit without a time limit.
std::vector<Tour> ToursFor(const std::set<std::string>& features, const std::string& firstTeam) {
  std::vector<Tour> tours;
  if (features.count("penalty")) {
    tours.push_back(Tour{"penalty",
                         "Penalty shoot-out",
                         {Shot(4.0, "penalty-menu", "the menu"), Do(4.2, "tap playButton"),
                          Do(6.0, "swipe 540 330 560 800 0.12"), Shot(6.3, "penalty-shot", "a shot in flight"),
                          Do(9.2, "swipe 540 330 540 800 0.12"), Shot(12.0, "penalty-game-over", "game over"),
                          Do(12.2, "tap shareButton"), Shot(13.0, "penalty-share", "the share panel"),
                          // The card is encoded on a worker: time for it on a loaded machine.
                          Do(13.2, "tap shareNowButton"), Do(20.0, "quit")},
                         {},
                         "penalty-score.png"});
  }
  // The gaps leave room for screens to load and wheels to settle: the swipe at 13.6 turns the
  // wheel and the vote is tapped only at 15.6. Moving one step means checking that those after it
  // still come later.
  if (features.count("voting")) {
    tours.push_back(Tour{"voting",
                         "Match voting",
                         {Shot(8.0, "voting-results", "results wheel"), Do(8.2, "tap VoteNow"),
                          Shot(11.0, "voting-instructions", "instructions"), Do(12.0, "tap exitInstructionButton"),
                          Shot(13.5, "voting-wheel", "voting wheel"), Do(13.6, "swipe 540 1300 540 900 0.3"),
                          Do(15.6, "tap voteButton"), Shot(16.5, "voting-confirm", "confirmation"),
                          Do(16.6, "tap confirmVoteButton"), Shot(19.0, "voting-thanks", "thank-you"),
                          Do(19.2, "tap allResultsTab"), Do(20.5, "swipe 300 700 300 1500 0.4"),
                          Shot(22.5, "voting-past", "past matches"), Do(23.0, "tap matchCard9/winner"),
                          Shot(24.5, "voting-winners", "winners"), Do(24.6, "tap closeButton"),
                          Do(25.2, "tap leaderboardTab"), Shot(27.0, "voting-leaderboard", "leaderboard"),
                          Do(27.2, "tap rewardsTab"), Shot(29.0, "voting-prizes", "prizes"), Do(29.2, "quit")},
                         {},
                         ""});
  }
  // A shorter relative of the voting tour: it uses the same button names for instructions, vote
  // and confirmation, so renaming one of those widgets affects both tours.
  if (features.count("season")) {
    tours.push_back(Tour{"season",
                         "Season vote",
                         {Shot(6.0, "season-instructions", "instructions"), Do(6.2, "tap exitInstructionButton"),
                          Shot(8.0, "season-wheel", "wheel"), Do(8.1, "swipe 540 1300 540 900 0.3"),
                          Do(10.1, "tap voteButton"), Shot(11.0, "season-confirm", "confirmation"),
                          Do(11.1, "tap confirmVoteButton"), Shot(13.5, "season-thanks", "thank-you"),
                          Do(13.6, "quit")},
                         {},
                         ""});
  }
  // The camera is simulated by turn and walk commands. The order matters: the floor is looked for
  // first, then the portal is generated, and only then does the long walk go through the doorway
  // to the inside and its hotspots.
  if (features.count("portal")) {
    tours.push_back(Tour{"portal",
                         "AR portal",
                         {Shot(3.0, "portal-onboarding", "onboarding"), Do(6.2, "tap nextButton"),
                          Shot(7.5, "portal-searching", "looking for the floor"), Do(7.6, "turn 0 -12 0.6"),
                          Do(8.2, "walk 0 0 0.3 1.2"), Do(9.4, "turn 30 0 1"), Do(10.4, "turn -50 0 1.4"),
                          Do(11.8, "turn 20 0 0.6"), Shot(12.5, "portal-floor", "floor found"),
                          Do(12.6, "turn 0 12 0.5"), Do(13.2, "tap generateButton"), Do(14.0, "walk 0 0 -1.6 1.2"),
                          Shot(16.0, "portal-outside", "the doorway from the room"), Do(16.2, "walk 0 0 4.2 4"),
                          Shot(21.0, "portal-inside", "inside"), Do(21.2, "turn 0 6 0.5"), Do(22.0, "down 540 960"),
                          Do(22.1, "up"), Shot(23.5, "portal-hotspot", "a hotspot"), Do(24.0, "tap captureButton"),
                          Shot(26.0, "portal-photo", "the photo"), Do(26.5, "quit")},
                         {},
                         ""});
  }
  if (features.count("facepaint")) {
    // The order of the first entries is relied on below: the tap on the first team is inserted at
    // index 3, after the two league taps, where its time of 6.2 falls between 3.8 and the team
    // picker's picture at 6.6.
    std::vector<Step> steps = {
        Shot(3.0, "facepaint-leagues", "league picker"), Do(3.5, "tap MarvelaBrontavelButton"),
        Do(3.8, "tap DivisionContinue"), Shot(6.6, "facepaint-teams", "team picker"),
        Do(6.8, "tap MarvelaBrontavelContinue"), Shot(8.0, "facepaint-splash", "the team's splash"),
        Shot(12.6, "facepaint-design-1", "first design"), Do(13.0, "tap MaskButtonIcon2"),
        Shot(13.5, "facepaint-design-2", "second design"), Do(13.6, "tap MaskButtonIcon3"),
        Shot(14.1, "facepaint-design-3", "third design"), Do(14.2, "tap RecorderButton"),
        Shot(15.6, "facepaint-photo", "the photo"), Do(15.8, "quit")};
    // The content's own first team is the one picked.
    if (!firstTeam.empty()) steps.insert(steps.begin() + 3, Do(6.2, "tap " + firstTeam));
    tours.push_back(Tour{"facepaint", "Face paint", std::move(steps), {}, ""});
  }
  return tours;
}

// Starts a program with its output going to a log file and returns its process id, or -1 when it
// could not be started. Callers test for a positive id before they wait or send a signal, since -1
// means something quite different to kill and waitpid. The log is emptied on each start.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log, const std::vector<std::string>& extraEnv = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added: standard output is opened on the log first, then
  // standard error is made a copy of it, so both land in one file.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // These pointers borrow the strings of args, which outlives the posix_spawn call. The cast is
  // there because the function takes char* although it does not change the text.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& e : extraEnv) env.push_back(e);
  // The pointers are collected only after env has its last entry. Adding a string later could move
  // the others and leave pointers to freed memory.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a real path. It reports failure through
  // its return value, not through errno.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Gives an empty string when the file cannot be opened, so the loop that waits for the service may
// call it before the log exists.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Escapes what would end element text or a double-quoted attribute, the two places the sheet puts
// such text. Single quotes are left alone, so the result must not go into a single-quoted
// attribute.
std::string Html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

#ifndef TERRACE_CLUB_SERVICE_BIN
// A build that defines the service path has to define all three, since only the first is tested.
// An empty path makes Sibling go straight to the neighbouring folder.
#define TERRACE_CLUB_SERVICE_BIN ""
#define TERRACE_CLUB_HOST_BIN ""
#define TERRACE_CLUB_PLAYER_BIN ""
#endif

// The build's own program, else the one next to terrace-club (build/<preset>/apps/club,
// its siblings in apps/<folder>).
fs::path Sibling(const std::string& program, const char* built, const char* folder, const char* name) {
  // Finds a program by going up two levels from the running one: /b/apps/club/terrace-club becomes
  // /b/apps, then /b/apps/host/terrace-host. The result is not checked here; Preview does that for
  // all three programs.
  std::error_code ec;
  if (*built && fs::is_regular_file(built, ec)) return built;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe, the name the program was called by is resolved against the
  // current folder.
  if (ec) self = fs::absolute(program);
  return self.parent_path().parent_path() / folder / name;
}

}  // namespace

// Returns 2 when the preview cannot be made (bad target, no feature, missing program, service not
// up) and 0 once the sheet is written, even if it shows findings or empty cells. Progress is
// appended to out and failures to err; neither is cleared first.
int Preview(const PreviewOptions& options, std::string& out, std::string& err) {
  std::error_code ec;
  const fs::path target = fs::absolute(options.target, ec);
  std::string error;
  auto source = FolderSource(target.string(), &error);
  if (!source) {
    err += "terrace-club preview: " + error + "\n";
    return 2;
  }
  // For a single document this is the content root found above it, not the document, so the
  // service can still serve the pictures it names.
  const fs::path root = source->Name();
  // The features the folder (or the one document) holds.
  std::set<std::string> features;
  std::string onlyDocument;
  // The document as a path on the content host: root /c and target /c/wvo/a/teams.txt give
  // /wvo/a/teams.txt. It stays empty for a folder, and that emptiness tells the two cases apart
  // below.
  if (fs::is_regular_file(target, ec)) onlyDocument = "/" + target.lexically_relative(root).generic_string();
  // In a folder a document counts when its file exists; with a single document only that one
  // counts, even if others lie beside it.
  auto has = [&](std::string_view path) {
    return onlyDocument.empty() ? fs::is_regular_file(root / std::string(path.substr(1)), ec) : onlyDocument == path;
  };
  if (has(PrefKeys::kPenaltyConfigPath)) features.insert("penalty");
  if (has(PrefKeys::kVotingConfigPath)) features.insert("voting");
  // The season vote needs the service's season file in a folder, but a single voting document is
  // enough to show both voting tours.
  if (onlyDocument.empty() ? has("/service/voting_season.json") : onlyDocument == PrefKeys::kVotingConfigPath) {
    features.insert("season");
  }
  if (has(PrefKeys::kPortalConfigPath)) features.insert("portal");
  if (onlyDocument.empty() ? has(PrefKeys::kLanguageDocumentPath) : onlyDocument == PrefKeys::kLanguageDocumentPath) {
    features.insert("facepaint");
  }
  if (features.empty()) {
    err += "terrace-club preview: " + options.target + " holds no feature's document at its usual path\n";
    return 2;
  }

  const fs::path outDir = fs::absolute(options.out, ec);
  fs::create_directories(outDir / "shots", ec);
  const fs::path work = outDir / "work";
  // The service's database and the hosts' data folders live here. Clearing it makes each preview
  // start with no votes or downloads from the one before.
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);

  const fs::path serviceBin = options.serviceBin.empty() ? Sibling(options.program, TERRACE_CLUB_SERVICE_BIN, "service", "terrace-service") : fs::path(options.serviceBin);
  const fs::path hostBin = options.hostBin.empty() ? Sibling(options.program, TERRACE_CLUB_HOST_BIN, "host", "terrace-host") : fs::path(options.hostBin);
  const fs::path playerBin = options.playerBin.empty() ? Sibling(options.program, TERRACE_CLUB_PLAYER_BIN, "player", "terrace-player") : fs::path(options.playerBin);
  // Checked before anything is started, so this early return leaves no process behind.
  for (const auto& bin : {serviceBin, hostBin, playerBin}) {
    if (!fs::is_regular_file(bin, ec)) {
      err += "terrace-club preview: " + bin.string() + " is missing (build the player, host and service first)\n";
      return 2;
    }
  }

  // The throwaway service on the content.
  std::vector<std::string> serviceArgs = {serviceBin.string(), "--content", root.string(), "--db",
                                          (work / "service.db").string(), "--listen", "127.0.0.1:0",
                                          // the contact sheet shows the findings beside the screens
                                          "--allow-invalid-content"};
  if (!options.settings.empty()) {
    serviceArgs.push_back("--settings");
    serviceArgs.push_back(options.settings);
  }
  // Port 0 in the listen address lets the system pick a free port, so previews do not collide; the
  // real address is known only from the log.
  const pid_t service = Spawn(serviceArgs, work / "service.log");
  std::string url;
  // Looks at the log up to 200 times with 50 ms between, which gives the service about ten
  // seconds. If Spawn failed, the loop is not entered and the empty url leads to the error below.
  for (int i = 0; i < 200 && url.empty() && service > 0; ++i) {
    const std::string log = ReadAll(work / "service.log");
    const std::size_t at = log.find("listening on ");
    // The line end must be there too, or an address still being written could be taken half
    // finished.
    if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
      // 13 is the length of the searched text "listening on ", so the address runs from just after
      // it to the line end.
      url = log.substr(at + 13, log.find('\n', at) - at - 13);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Asks the service to end and waits for it, so it does not linger as a zombie. Each return after
  // the start has to call this first.
  auto stopService = [&] {
    if (service > 0) {
      kill(service, SIGTERM);
      waitpid(service, nullptr, 0);
    }
  };
  if (url.empty()) {
    err += "terrace-club preview: the service did not start:\n" + ReadAll(work / "service.log");
    stopService();
    return 2;
  }
  out += "preview: content served at " + url + "\n";

  const auto tours = ToursFor(features, FirstTeamOf(root));
  // Per tour, the three sizes run side by side (each host its own data folder: its own fan).
  for (const auto& tour : tours) {
    // All hosts of a tour are started before the first wait, so they overlap; the next tour begins
    // only when they have all ended.
    std::vector<pid_t> hosts;
    for (const auto& size : kSizes) {
      const fs::path data = work / (tour.feature + "-" + size.name);
      fs::create_directories(data, ec);
      std::ofstream script(data / "tour.script");
      for (const auto& step : tour.steps) {
        // An empty command marks a screenshot. Its file name joins stem and size, such as
        // voting-wheel-tall.png, and the table below looks for exactly that name.
        if (step.command.empty()) {
          script << "at " << step.at << " screenshot "
                 << (outDir / "shots" / (step.shot + "-" + size.name + ".png")).string() << "\n";
        } else {
          script << "at " << step.at << " " << Scaled(step.command, size) << "\n";
        }
      }
      // Closed before the host starts, since part of the script could still be in the stream's
      // buffer.
      script.close();
      std::vector<std::string> args = {hostBin.string(), "--data", data.string(), "open", tour.feature,
                                       "--service", url, "--headless", "--size",
                                       std::to_string(size.width) + "x" + std::to_string(size.height),
                                       "--script", (data / "tour.script").string()};
      if (!options.settings.empty()) {
        args.push_back("--settings");
        args.push_back(options.settings);
      }
      for (const auto& a : tour.hostArgs) args.push_back(a);
      // The pictures folder is moved into this run's data folder, so a share card is found there
      // and does not land among the user's own pictures.
      hosts.push_back(Spawn(args, data / "host.log",
                            {"TERRACE_PLAYER=" + playerBin.string(), "XDG_PICTURES_DIR=" + (data / "Pictures").string()}));
    }
    for (pid_t host : hosts) {
      if (host > 0) waitpid(host, nullptr, 0);
    }
    for (const auto& size : kSizes) {
      // A card is copied under the same stem-and-size scheme as the screenshots, for example
      // penalty-card-phone.png, so the table can treat it as one more row. A card that was not
      // written simply shows as a missing picture.
      const fs::path card = work / (tour.feature + "-" + size.name) / "Pictures" / tour.shareCard;
      if (!tour.shareCard.empty() && fs::is_regular_file(card, ec)) {
        fs::copy_file(card, outDir / "shots" / (tour.feature + "-card-" + size.name + ".png"),
                      fs::copy_options::overwrite_existing, ec);
      }
    }
    out += "preview: " + tour.title + " done\n";
  }
  stopService();

  // The validator's findings beside the pictures.
  const auto findings = Validate(*source);

  std::ostringstream html;
  html << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Preview of " << Html(root.string())
       << "</title>\n<style>body{font-family:sans-serif;margin:0;display:flex}main{flex:1;padding:1em}"
          "aside{width:30em;padding:1em;background:#f4f4f4;height:100vh;overflow:auto;position:sticky;top:0}"
          "table{border-collapse:collapse}td,th{padding:.3em;vertical-align:top;text-align:center}"
          "img{height:360px;border:1px solid #ccc}.missing{display:inline-block;width:200px;height:360px;"
          "background:#fee;color:#900;line-height:360px}li.error{color:#900}li.warning{color:#960}"
          "code{font-size:.85em}</style></head><body>\n<main><h1>"
       << Html(root.string()) << "</h1>\n";
  // Counts empty cells, not steps: a screenshot that failed on all three sizes adds three.
  int missing = 0;
  for (const auto& tour : tours) {
    html << "<h2>" << Html(tour.title) << "</h2>\n<table><tr><th></th>";
    for (const auto& size : kSizes) html << "<th>" << size.label << "</th>";
    html << "</tr>\n";
    // Adds one row with a cell per size. Whether the file exists is the only sign of success, as
    // the exit status of the hosts is not kept. The stem is not escaped because it comes from the
    // fixed tours above, not from content.
    auto row = [&](const std::string& stem, const std::string& caption) {
      html << "<tr><th>" << Html(caption) << "</th>";
      for (const auto& size : kSizes) {
        const std::string file = stem + "-" + size.name + ".png";
        if (fs::is_regular_file(outDir / "shots" / file, ec)) {
          html << "<td><a href=\"shots/" << file << "\"><img src=\"shots/" << file << "\" alt=\"" << Html(caption)
               << "\"></a></td>";
        } else {
          ++missing;
          html << "<td><span class=\"missing\">no picture</span></td>";
        }
      }
      html << "</tr>\n";
    };
    for (const auto& step : tour.steps) {
      if (step.command.empty()) row(step.shot, step.caption);
    }
    if (!tour.shareCard.empty()) row(tour.feature + "-card", "the share card");
    html << "</table>\n";
  }
  html << "</main>\n<aside><h2>Findings</h2>\n";
  if (findings.empty()) {
    html << "<p>The content validates clean.</p>\n";
  } else {
    html << "<ul>\n";
    for (const auto& f : findings) {
      html << "<li class=\"" << (f.severity == Severity::Error ? "error" : "warning") << "\"><code>" << Html(f.file);
      if (f.place.line > 0) html << ":" << f.place.line << ":" << f.place.column;
      html << "</code> " << (f.severity == Severity::Error ? "error" : "warning") << ": <code>" << Html(f.pointer)
           << "</code> " << Html(f.message) << "</li>\n";
    }
    html << "</ul>\n";
  }
  html << "</aside></body></html>\n";
  std::ofstream(outDir / "index.html") << html.str();
  out += "preview: contact sheet " + (outDir / "index.html").string() + " (" + std::to_string(findings.size()) +
         " finding(s), " + std::to_string(missing) + " screen(s) missing)\n";
  return 0;
}

}  // namespace Terrace::Club
