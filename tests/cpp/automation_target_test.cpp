/*
 * Checks how a running application becomes the automation target and how changes of that target
 * are announced. A listed application is first classified by its bundle identifier; CurrentTarget
 * then keeps one such record while its process lives and otherwise takes the first design
 * application listed. TargetWatcher compares the target from pass to pass, also follows the
 * application in front, and sends an event when the record differs. Most tests feed these through
 * a workspace whose fields they set directly, with real process ids, because being alive is judged
 * by the process and not by the list. The last tests cover the workspaces read from a file and on
 * Linux.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "automation/current_target.h"
#include "automation/target_app.h"
#include "automation/target_watcher.h"
#include "platform/fake/scripted_workspace.h"
#include "platform/linux/linux_workspace.h"

namespace glyphary {
namespace {

// A workspace that answers from its fields. Tests change the fields between calls, and `listings`
// counts how often the list was really fetched.
struct ListedWorkspace final : Workspace {
  std::vector<RunningApplication> apps;
  // An index into `apps`, not a pid, so it has to be set anew when the order of the list changes.
  std::optional<std::size_t> front;
  // Empty means the workspace cannot tell whether its list changed.
  std::optional<std::uint64_t> generation;
  int listings = 0;
  std::vector<RunningApplication> running_applications() override {
    ++listings;
    return apps;
  }
  std::optional<std::uint64_t> applications_generation() override { return generation; }
  std::optional<RunningApplication> frontmost_application() override {
    // An index past the end counts as nothing in front, so a test may shorten `apps` without
    // touching `front`.
    if (!front || *front >= apps.size()) return std::nullopt;
    return apps[*front];
  }
};

// A pid whose process has ended and been reaped.
std::int32_t ended_pid() {
  pid_t child = fork();
  // _exit leaves at once, without running the exit handlers or flushing the buffers the child
  // inherited from the test process.
  if (child == 0) _exit(0);
  // Without the wait the child would stay a zombie, and its pid would still belong to an existing
  // process.
  waitpid(child, nullptr, 0);
  return child;
}

// The path is built from the name, so app("com.adobe.InDesign", 7, "ID") lies at
// /Applications/ID.app; a different name therefore changes two fields of the record.
RunningApplication app(const char* bundle, std::int32_t pid, const char* name = "App") {
  return RunningApplication{.bundle_identifier = bundle,
                            .bundle_path = std::string("/Applications/") + name + ".app",
                            .localized_name = name,
                            .process_identifier = pid};
}

TEST(ClassifyApp, RecognisesTheFourDesignApplicationsByBundleIdentifier) {
  struct Case {
    const char* bundle;
    std::optional<TargetKind> kind;
  };
  // Case counts throughout. Photoshop and InDesign match as prefixes, so ".beta" and "Server" may
  // follow. CorelDRAW must begin with "com.corel.coreldrawsuite." and end in the component
  // "coreldraw": the year between may be absent, but "2024.photopaint", a trailing ".helper" and
  // "coreldrawsuite2024" are refused.
  const Case cases[] = {
      {"com.adobe.Photoshop", TargetKind::Photoshop},
      {"com.adobe.Photoshop.beta", TargetKind::Photoshop},
      {"com.adobe.photoshop", std::nullopt},
      {"com.adobe.Photosho", std::nullopt},
      {"com.adobe.illustrator", TargetKind::Illustrator},
      {"com.adobe.Illustrator", std::nullopt},
      {"com.adobe.InDesign", TargetKind::InDesign},
      {"com.adobe.InDesignServer", TargetKind::InDesign},
      {"com.adobe.indesign", std::nullopt},
      {"com.corel.coreldrawsuite.2024.coreldraw", TargetKind::CorelDraw},
      {"com.corel.coreldrawsuite.coreldraw", TargetKind::CorelDraw},
      {"com.corel.coreldrawsuite.2024.photopaint", std::nullopt},
      {"com.corel.coreldrawsuite.2024.coreldraw.helper", std::nullopt},
      {"com.corel.coreldrawsuite2024.coreldraw", std::nullopt},
      {"com.corel.CorelDRAWSuite.2024.coreldraw", std::nullopt},
      {"", std::nullopt},
      {" com.adobe.Photoshop", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    EXPECT_EQ(kind_of_bundle(c.bundle), c.kind);
    auto target = classify_app(app(c.bundle, 7));
    // Classifying must agree with the bundle check: with a path present, an application is a
    // target exactly when its bundle has a kind.
    EXPECT_EQ(target.has_value(), c.kind.has_value());
    if (target) {
      EXPECT_EQ(target->kind, *c.kind);
    }
  }
}

TEST(ClassifyApp, NeedsABundleIdentifierAndAPathAndFallsBackToTheIdentifierForTheName) {
  // The pid of -5 goes through unchanged: classifying does not ask whether the process exists.
  // That question is left to CurrentTarget.
  RunningApplication full = app("com.adobe.InDesign", -5, "Adobe InDesign");
  auto target = classify_app(full);
  ASSERT_TRUE(target);
  EXPECT_EQ(*target, (TargetApp{"Adobe InDesign", "/Applications/Adobe InDesign.app", "com.adobe.InDesign",
                                TargetKind::InDesign, -5}));
  EXPECT_EQ(target_json(*target), Json::parse(R"({"kind":"id","name":"Adobe InDesign",
      "path":"/Applications/Adobe InDesign.app","bundle":"com.adobe.InDesign","pid":-5})"));

  // Only the name has a substitute. Without a path or a bundle identifier the application is no
  // target at all.
  RunningApplication nameless = full;
  nameless.localized_name.reset();
  EXPECT_EQ(classify_app(nameless)->name, "com.adobe.InDesign");
  RunningApplication pathless = full;
  pathless.bundle_path.reset();
  EXPECT_FALSE(classify_app(pathless));
  RunningApplication anonymous = full;
  anonymous.bundle_identifier.reset();
  EXPECT_FALSE(classify_app(anonymous));
}

TEST(CurrentTarget, StaysWhileItsProcessLivesAndIsReplacedByTheFirstRunningOneWhenItEnds) {
  // The test's own pid serves as a process that is certain to live until the test ends.
  const std::int32_t alive = getpid();
  const std::int32_t gone = ended_pid();
  ListedWorkspace workspace;
  // Firefox is alive and listed first, so getting "ID" shows that other applications are passed
  // over; "AI" behind it shows that list order decides.
  workspace.apps = {app("org.mozilla.firefox", alive), app("com.adobe.InDesign", alive, "ID"),
                    app("com.adobe.illustrator", alive, "AI")};
  CurrentTarget target;

  // Nothing stored: the first design application in the workspace's order.
  EXPECT_EQ(target.current(workspace)->name, "ID");

  // A living stored target stays, whatever the workspace lists first.
  target.store(*classify_app(app("com.adobe.Photoshop", alive, "PS")));
  EXPECT_EQ(target.current(workspace)->name, "PS");

  // Its process gone: replaced, possibly by another kind.
  target.store(*classify_app(app("com.adobe.Photoshop", gone, "PS")));
  EXPECT_EQ(target.current(workspace)->name, "ID");

  // Ids that name process groups are never taken for a living process.
  for (std::int32_t pid : {0, -1}) {
    SCOPED_TRACE(pid);
    // Signalling pid 0 addresses the caller's own group and -1 every process it may signal, so a
    // plain signal check would call both alive.
    EXPECT_FALSE(process_alive(pid));
    target.store(*classify_app(app("com.adobe.Photoshop", pid, "PS")));
    EXPECT_EQ(target.current(workspace)->name, "ID");
  }

  // No design application left: nothing.
  target.store(*classify_app(app("com.adobe.Photoshop", gone, "PS")));
  // Keeps only Firefox, the first entry.
  workspace.apps.resize(1);
  // Asked twice, so that finding nothing is shown to be a stable answer and not to bring the ended
  // record back.
  EXPECT_FALSE(target.current(workspace));
  EXPECT_FALSE(target.current(workspace));
}

TEST(CurrentTarget, ListsTheApplicationsAgainOnlyWhenTheWorkspaceSaysTheListChanged) {
  ListedWorkspace workspace;
  workspace.apps = {app("org.mozilla.firefox", getpid())};
  CurrentTarget target;

  // A workspace that cannot tell is listed at every call.
  EXPECT_FALSE(target.current(workspace));
  EXPECT_FALSE(target.current(workspace));
  EXPECT_EQ(workspace.listings, 2);

  // One that can is listed once while its list stays as it was.
  workspace.generation = 1;
  // The first pass meets a generation it has not seen and lists once; the other two find it
  // unchanged. That makes 2 + 1 = 3 listings.
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(target.current(workspace));
  EXPECT_EQ(workspace.listings, 3);

  // A design application launched: a new generation, listed, and it becomes the target.
  workspace.apps.push_back(app("com.adobe.InDesign", getpid(), "ID"));
  // Adding to `apps` is not enough: while the generation stays 1 the list is not fetched again and
  // the new application goes unseen.
  workspace.generation = 2;
  EXPECT_EQ(target.current(workspace)->name, "ID");
  EXPECT_EQ(workspace.listings, 4);
}

TEST(CurrentTarget, AdoptsTheFirstApplicationWithExactlyTheGivenBundle) {
  ListedWorkspace workspace;
  workspace.apps = {app("com.adobe.Photoshop", getpid(), "PS"), app("com.adobe.InDesign", getpid(), "ID one"),
                    app("com.adobe.InDesign", getpid(), "ID two")};
  CurrentTarget target;
  // Photoshop comes first in the list, so without the adoption the target would be "PS".
  target.adopt_bundle(workspace, "com.adobe.InDesign");
  EXPECT_EQ(target.current(workspace)->name, "ID one");
  // A trailing newline, another case, an empty text and an application that is not listed all
  // match nothing, and a failed match leaves the target as it was instead of clearing it.
  for (const char* text : {"com.adobe.InDesign\n", "com.adobe.indesign", "", "org.mozilla.firefox"}) {
    SCOPED_TRACE(text);
    target.adopt_bundle(workspace, text);
    EXPECT_EQ(target.current(workspace)->name, "ID one");
  }
}

// A child process that lives until `end` kills and reaps it.
class ChildProcess {
 public:
  ChildProcess() : m_pid(fork()) {
    if (m_pid == 0) {
      // The child stays inside the constructor until it is killed, so it never runs any of the
      // test's own code.
      pause();
      _exit(0);
    }
  }
  ~ChildProcess() { end(); }
  std::int32_t pid() const { return m_pid; }
  void end() {
    // Makes a second call harmless and covers a failed fork: killing pid -1 would signal every
    // process the test may reach.
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    // The negative value marks the process as ended, so the destructor does nothing after an
    // explicit end(). From then on pid() is negative too, so records that need the real pid have
    // to be made before.
    m_pid = -m_pid;
  }

 private:
  pid_t m_pid;
};

// One pass of the watcher with the full state it sees; the list and the front replace those of the
// step before and do not add to them.
struct WatchStep {
  const char* what;
  ChildProcess* ending;  // a process that ends before this pass
  std::vector<RunningApplication> apps;
  std::optional<std::size_t> front;
  std::vector<Json> events;  // what this pass sends: nothing, a record's JSON, or null
};

TEST(TargetWatcher, SendsAnEventOnlyWhenTheTargetChanges) {
  const std::int32_t alive = getpid();
  ChildProcess illustrator;
  ChildProcess indesign;
  ChildProcess photoshop;
  RunningApplication browser = app("org.mozilla.firefox", alive, "Firefox");
  // The records are built while the children live and keep these pids, so after a child has ended
  // its record still names the process that is gone.
  RunningApplication ps = app("com.adobe.Photoshop", photoshop.pid(), "PS");
  RunningApplication ps_moved = ps;
  ps_moved.bundle_path = "/Volumes/Apps/PS.app";
  RunningApplication id = app("com.adobe.InDesign", indesign.pid(), "ID");
  RunningApplication ai = app("com.adobe.illustrator", illustrator.pid(), "AI");
  RunningApplication ai_renamed = app("com.adobe.illustrator", illustrator.pid(), "AI 2");
  auto json = [](const RunningApplication& a) { return target_json(*classify_app(a)); };

  // The steps build on each other, so their order matters. An application that starts behind takes
  // nothing over, even when listed first: InDesign becomes the target only once Illustrator quits.
  // An application coming to the front does take over, and so does a changed name or path under
  // the same pid. An empty event list means silence, while one holding Json() means a single event
  // whose data is null.
  const WatchStep steps[] = {
      {"nothing runs", nullptr, {browser}, 0, {}},
      {"Photoshop starts", nullptr, {browser, ps}, 0, {json(ps)}},
      {"again, unchanged", nullptr, {browser, ps}, 0, {}},
      {"Illustrator starts behind", nullptr, {browser, ps, ai}, 0, {}},
      {"Illustrator to the front", nullptr, {browser, ps, ai}, 2, {json(ai)}},
      {"the panel to the front", nullptr, {browser, ps, ai}, std::nullopt, {}},
      {"same pid, new name", nullptr, {browser, ps, ai_renamed}, 2, {json(ai_renamed)}},
      {"InDesign starts behind", nullptr, {browser, id, ps, ai_renamed}, std::nullopt, {}},
      {"Illustrator quits", &illustrator, {browser, id, ps}, std::nullopt, {json(id)}},
      {"InDesign quits, Photoshop is left", &indesign, {browser, ps}, std::nullopt, {json(ps)}},
      {"Photoshop to the front again", nullptr, {browser, ps}, 1, {}},
      {"Photoshop's record is new", nullptr, {browser, ps_moved}, 1, {json(ps_moved)}},
      {"Photoshop quits", &photoshop, {browser}, std::nullopt, {Json()}},
      {"still nothing", nullptr, {}, std::nullopt, {}},
  };
  ListedWorkspace workspace;
  CurrentTarget target;
  std::vector<Json> sent;
  TargetWatcher watcher(workspace, target, [&sent](const Json& payload) {
    EXPECT_EQ(payload["event"], "target");
    sent.push_back(payload["data"]);
  });
  for (const WatchStep& step : steps) {
    SCOPED_TRACE(step.what);
    // The process ends before the pass, since the target is kept while its process lives, even
    // when the list no longer shows it.
    if (step.ending) step.ending->end();
    workspace.apps = step.apps;
    workspace.front = step.front;
    sent.clear();
    watcher.pass();
    EXPECT_EQ(sent, step.events);
  }
}

TEST(TargetWatcher, DoesNotResendAValueWhoseEmissionFailed) {
  ListedWorkspace workspace;
  workspace.apps = {app("com.adobe.Photoshop", getpid(), "PS")};
  CurrentTarget target;
  int attempts = 0;
  TargetWatcher watcher(workspace, target, [&attempts](const Json&) {
    ++attempts;
    // The exception must not leave pass(), or the test would end here. The value counts as sent
    // before its delivery is known, so the second pass finds no change and stays silent.
    throw std::runtime_error("window gone");
  });
  watcher.pass();
  watcher.pass();
  EXPECT_EQ(attempts, 1);
}

class ScriptedWorkspaceTest : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(m_file) << text; }
  // The pid in the name keeps test processes that run at the same time from sharing a file.
  std::filesystem::path m_file = std::filesystem::temp_directory_path() /
                                 ("glyphary-workspace-" + std::to_string(getpid()) + ".json");
  void TearDown() override { std::filesystem::remove(m_file); }
};

TEST_F(ScriptedWorkspaceTest, ReadsTheFileAfreshAndLeavesOutWhatIsMissingOrMistyped) {
  ScriptedWorkspace workspace(m_file.string());
  // Nothing has been written yet: a file that does not exist reads as an empty list, not as an
  // error.
  EXPECT_TRUE(workspace.running_applications().empty());
  EXPECT_FALSE(workspace.frontmost_application());

  // An unusable entry keeps its place in the list instead of being skipped, or "frontmost" would
  // point at the wrong application. The text "43" and the number 99999999999, too large for 32
  // bits, both give pid 0.
  write(R"({"frontmost": 1, "apps": [
      {"name": "PS", "path": "/a/PS.app", "bundle": "com.adobe.Photoshop", "pid": 42},
      {"path": 7, "bundle": "com.adobe.InDesign", "pid": "43"},
      "not an app",
      {"pid": 99999999999}]})");
  auto apps = workspace.running_applications();
  ASSERT_EQ(apps.size(), 4u);
  EXPECT_EQ(apps[0].localized_name, "PS");
  EXPECT_EQ(apps[0].bundle_path, "/a/PS.app");
  EXPECT_EQ(apps[0].process_identifier, 42);
  EXPECT_EQ(apps[1].bundle_identifier, "com.adobe.InDesign");
  EXPECT_FALSE(apps[1].bundle_path);
  EXPECT_FALSE(apps[1].localized_name);
  EXPECT_EQ(apps[1].process_identifier, 0);
  EXPECT_FALSE(apps[2].bundle_identifier);
  EXPECT_EQ(apps[3].process_identifier, 0);
  EXPECT_EQ(workspace.frontmost_application()->bundle_identifier, "com.adobe.InDesign");

  // An index past the end, a negative one, null, an index without a list, and text that is not
  // JSON: in all five nothing is in front.
  for (const char* text : {R"({"frontmost": 4, "apps": [{}]})", R"({"frontmost": -1, "apps": [{}]})",
                           R"({"frontmost": null, "apps": [{}]})", R"({"frontmost": 0})", "{broken"}) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_FALSE(workspace.frontmost_application());
  }
  // The file still holds the last text of the loop, the broken one.
  EXPECT_TRUE(workspace.running_applications().empty());
}

TEST(LinuxWorkspace, ReportsNoApplication) {
  LinuxWorkspace workspace;
  EXPECT_TRUE(workspace.running_applications().empty());
  EXPECT_FALSE(workspace.frontmost_application());
  CurrentTarget target;
  // With an empty list and nothing stored, the target is simply absent.
  EXPECT_FALSE(target.current(workspace));
}

}  // namespace
}  // namespace glyphary
