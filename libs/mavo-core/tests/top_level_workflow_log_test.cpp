// The log lines of the top-level workflow over its lifecycle: construction, parameterisation,
// the execution thread, leftovers in the event queue, the roll-back and a destruction during a run.

#include "node_template_support.hpp"

#include <mavo/nodes/i_parameterized.hpp>
#include <mavo/nodes/source_node.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

using namespace node_test;

namespace {

/// The workflow's own lines since `from`, without the per-item lines of its nodes.
std::vector<std::string> workflowLines(RecordingLogSink const& log, std::size_t from = 0) {
  std::vector<std::string> found;
  for (auto const& message : log.messages(from)) {
    if (message.find("Node '") == std::string::npos) found.push_back(message);
  }
  return found;
}

/// Takes no parameters; refuses its next set once `refuseOnce` is set.
class RefusingNode : public Node, public IParameterized {
public:
  RefusingNode(ITopLevelWorkflow& topLevel, std::string const& name) : Node(topLevel, name) {}
  ParameterSet getParameterDefinition() const override { return ParameterSet(""); }
  void setParameters(std::shared_ptr<ParameterSet const>) override {
    if (refuseOnce) {
      refuseOnce = false;
      throw std::runtime_error("refused");
    }
  }
  bool refuseOnce = false;
};

std::string const stillOpen = "WARN mavo-core: TopLevelWorkflow::makeSureEventQueueIsClosedAndEmpty: Oops, event queue still open.";
std::string const notEmpty = "WARN mavo-core: TopLevelWorkflow::makeSureEventQueueIsClosedAndEmpty: Oops, event queue not empty.";

std::vector<std::string> const runLines = {
    "TRACE begin: Asynchronous execution thread.",
    "TRACE TopLevelWorkflow activating input nodes...",
    "INFO W.Source produced event: [@] Boom (at 0); proceeding according to policy: Continue",
    "TRACE   end: Asynchronous execution thread.",
};

}  // namespace

TEST(TopLevelWorkflowLog, LinesOfParameterisationRunsLeftoversAndRollBack) {
  Harness h(qarn::logging::Level::TRACE);
  auto& source = addNewChild<SourceNode<IntSourceBody>>(h.w, "Source");
  auto& refusing = addNewChild<RefusingNode>(h.top, "Refusing");
  ports_details::makeEdge<0, 0>(&source, &addNewChild<Collector>(h.w, "Collector"));
  source.setEventPolicy("Boom", EventPolicy::Continue);
  auto const withEvent = [](ParameterSet& p) {
    p.findParameterSet("W.Source")->setParameterValue("count", 2);
    p.findParameterSet("W.Source")->setParameterValue("eventAt", 0);
  };

  // a first parameterisation finds the queue closed and empty: nothing to say
  h.parameterise(withEvent);
  EXPECT_TRUE(workflowLines(*h.log).empty());

  // a second one without a run in between finds it open
  std::size_t mark = h.log->lines().size();
  EXPECT_THROW(h.parameterise(withEvent), std::runtime_error);
  EXPECT_EQ(workflowLines(*h.log, mark), std::vector<std::string>{stillOpen});

  mark = h.log->lines().size();
  h.run();
  EXPECT_EQ(workflowLines(*h.log, mark), runLines);

  // the event was not drained: one warning per discarded event, the run closed the queue
  mark = h.log->lines().size();
  h.parameterise(withEvent);
  EXPECT_EQ(workflowLines(*h.log, mark), std::vector<std::string>{notEmpty});
  h.run();
  h.drainEvents();

  // a child refusing its set: the roll-back is logged and the child's exception passed on
  mark = h.log->lines().size();
  refusing.refuseOnce = true;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { h.parameterise(withEvent); }), "refused");
  EXPECT_EQ(workflowLines(*h.log, mark), std::vector<std::string>{"DEBUG Exception occurred during setParameters(). Rolling back."});
}

namespace {

/// Produces one item only once the run is cancelled; tells when it has started.
struct WaitingSourceBody {
  using output_typelist = IntList;
  static void getParameterDefinition(IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(IParameterSet const&) {}
  bool produce(int&, IMetaData&) {
    started = true;
    while (!callback->cancellationRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  IAlgorithmCallback* callback = nullptr;
  static inline std::atomic<bool> started{false};
};

}  // namespace

TEST(TopLevelWorkflowLog, DestroyingARunningWorkflowSaysSoFirstAndThenWaitsForTheRun) {
  auto h = std::make_unique<Harness>(qarn::logging::Level::INFO);
  boost::shared_ptr<RecordingLogSink> const log = h->log;
  auto& source = addNewChild<SourceNode<WaitingSourceBody>>(h->w, "Source");
  ports_details::makeEdge<0, 0>(&source, &addNewChild<Collector>(h->w, "Collector"));
  h->parameterise();
  WaitingSourceBody::started = false;
  h->top.startExecution();
  ASSERT_TRUE(waitFor([] { return WaitingSourceBody::started.load(); }));
  h.reset();  // cancels the run and waits for its thread
  EXPECT_EQ(log->messages(), (std::vector<std::string>{
                       "FATAL ~TopLevelWorkflow(): Oops, workflow still executing. Did you forget to joinAndMaybeRethrow()?",
                       stillOpen}));
}

namespace {

/// Reports the event "Note" for every item it produces (without throwing, which is slow under
/// the sanitizers).
struct NotingSourceBody {
  using output_typelist = IntList;
  static void getParameterDefinition(IParameterSet& set) { set.addParameter("count", "items to produce", 0, false); }
  static void getEventList(std::set<std::string>& events) { events.insert("Note"); }
  void setParameters(IParameterSet const& set) { count = set.getParameterValue<int>("count"); }
  bool produce(int& value, IMetaData&) {
    if (next >= count) return false;
    value = next++;
    callback->reportEvent(ProcessingEvent("Note", ""));
    return true;
  }
  IAlgorithmCallback* callback = nullptr;
  int count = 0;
  int next = 0;
};

}  // namespace

// While the caller waits in the join, events are taken out of a full queue and kept up to a
// bound; what is beyond it is counted, reported at the join and never blocks the run.
TEST(TopLevelWorkflowLog, EventsBeyondWhatTheJoinKeepsAreCountedAndReported) {
  Harness h(qarn::logging::Level::WARN);
  auto& source = addNewChild<SourceNode<NotingSourceBody>>(h.w, "Source");
  auto& collector = addNewChild<Collector>(h.w, "Collector");
  ports_details::makeEdge<0, 0>(&source, &collector);
  source.setEventPolicy("Note", EventPolicy::Continue);
  static constexpr int items = 110000;
  h.parameterise([](ParameterSet& p) { p.findParameterSet("W.Source")->setParameterValue("count", items); });
  h.run();
  EXPECT_EQ(collector.items.items().size(), static_cast<std::size_t>(items));
  std::uint64_t const dropped = h.top.getNumDroppedEvents();
  EXPECT_GT(dropped, 0u);
  EXPECT_EQ(h.drainEvents().size() + dropped, static_cast<std::size_t>(items));
  EXPECT_EQ(h.log->messages(),
            std::vector<std::string>{"WARN mavo-core: TopLevelWorkflow: " + std::to_string(dropped) + " events could not be kept."});
}

// The construction line is written through the logger the workflow obtains by its own name,
// before a test could replace it; so this case runs in a child process whose logging
// configuration sends every level to standard error.
TEST(TopLevelWorkflowLog, ConstructionAloneLogsOnlyItsTraceLine) {
  if (std::getenv("MAVO_CORE_LOG_CHILD") != nullptr) {
    TopLevelWorkflow top("LogChild");
    return;
  }
  qarn::test_support::TempDir dir("mavo-core-log");
  std::string const conf = dir.file("logconf.xml");
  qarn::test_support::writeFile(conf,
                                "<qarn-logconf><sink name=\"err\" class=\"qarn.logging.StdErrSink\"/>"
                                "<root level=\"TRACE\"><sink ref=\"err\"/></root></qarn-logconf>");

  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=TopLevelWorkflowLog.ConstructionAloneLogsOnlyItsTraceLine"};
  std::vector<std::string> env = {"TZ=UTC", "LC_ALL=C", "MAVO_CORE_LOG_CHILD=1", "QARN_LOGGING_LOGCONF_PATH=" + conf};
  for (char const* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (char const* value = std::getenv(passed)) env.push_back(std::string(passed) + "=" + value);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string const outPath = dir.file("out"), errPath = dir.file("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int const rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(rc, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << qarn::test_support::readFile(outPath);

  std::vector<std::string> lines;
  std::istringstream err(qarn::test_support::readFile(errPath));
  for (std::string line; std::getline(err, line);) {
    if (line.find("] LogChild: ") != std::string::npos) lines.push_back(levelAndMessage(line));
  }
  EXPECT_EQ(lines, std::vector<std::string>{"TRACE TopLevelWorkflow instantiated."}) << qarn::test_support::readFile(errPath);
}
