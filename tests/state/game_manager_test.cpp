/*
 * Checks the game state that GameManager keeps for each engine and the reports it makes to the
 * level controller. A test sets fields through game() and calls a report such as TaskComplete; the
 * manager changes its own state first and then calls the controller on the object tagged
 * GameController. FakeController plays that part and records what it saw during the call, which is
 * how the order of the two steps is tested. Other tests cover scenes with no usable controller,
 * the VelkDemo component that forwards to the manager, and a stored callback that must not outlive
 * its owner.
 */
#include <gtest/gtest.h>

#include "game/game_types.h"
#include "state/game_manager.h"
#include "state/state_types.h"
#include "support/engine_test.h"

namespace {

// Stands in for the level controller: records each check with the state it saw.
class FakeController : public te::Component, public LevelCheckTarget {
  public:
    std::vector<int> checks;  // Objectives at each check
    std::vector<std::string> statuses;
    bool TimerPaused = false;

    void OnLevelCheck() override {
        // Reads the manager while its report is still running, so a check made before the state
        // changed would record the old count or status.
        checks.push_back(GameManager::Instance(engine()).Objectives);
        statuses.push_back(GameManager::Instance(engine()).GameStatus);
    }
    void SetTimerPaused(bool paused) override { TimerPaused = paused; }
};

class GameManagerTest : public te::test::EngineTest {
  protected:
    // FakeController is not registered, so scene text cannot name it; tests attach it in code,
    // after any load.
    GameManagerTest() : EngineTest(with_types({register_game_types})) {}

    FakeController& add_controller() {
        te::SceneObject& o = scene().create_object("Controller");
        // The manager finds its controller by this tag, so the object's name plays no part in the
        // lookup.
        o.set_tag("GameController");
        // The scene owns the component. The reference must not be used after a load() or restart()
        // replaces that scene.
        return o.add_component<FakeController>();
    }
    // Looks the manager up on each call, because restart() puts a new engine, and so a new
    // manager, in place.
    GameManager& game() { return GameManager::Instance(engine()); }
};

// One instance per engine, with the defaults whenever an engine is made: what the last
// engine's game left in it goes with that engine.
TEST_F(GameManagerTest, StartsWithDefaultsAndIsOneInstancePerEngine) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first engine" : "an engine after one that played");
        // Refers to the manager of the current engine and is good only until the restart at the
        // end of the pass.
        const GameManager& fresh = game();
        EXPECT_FALSE(fresh.Initialized);
        EXPECT_EQ(fresh.CurrentLevel, 1);
        EXPECT_EQ(fresh.CurrentPlayer, 0);
        EXPECT_EQ(fresh.Objectives, 0);
        EXPECT_EQ(fresh.SessionStatus, 0);
        EXPECT_EQ(fresh.GameStatus, "");
        EXPECT_FALSE(fresh.action);
        EXPECT_EQ(&GameManager::Instance(engine()), &fresh);
        // Changes the state after the checks, so the second pass finds defaults only if nothing is
        // carried over from the first engine.
        game().Initialized = true;
        game().CurrentLevel = 7;
        game().GameStatus = "Loose";
        restart(with_types({register_game_types}));
    }
}

// Reports go to the level controller of the engine they are made in, not to the newest one.
TEST_F(GameManagerTest, EachEngineReportsToItsOwnController) {
    FakeController& mine = add_controller();
    // Made after the fixture's engine, so it is the newest one. A manager that reported to the
    // newest engine would send the TaskComplete below to the wrong controller.
    te::Engine other(with_types({register_game_types}));
    te::SceneObject& o = other.scene().create_object("Controller");
    o.set_tag("GameController");
    FakeController& theirs = o.add_component<FakeController>();
    game().Objectives = 2;
    game().TaskComplete();
    GameManager::Instance(other).PauseTimer();
    // The count of 2 was lowered to 1 before the check, and the pause made in the other engine did
    // not arrive here.
    EXPECT_EQ(mine.checks, std::vector<int>{1});
    EXPECT_FALSE(mine.TimerPaused);
    EXPECT_TRUE(theirs.checks.empty());
    EXPECT_TRUE(theirs.TimerPaused);
    EXPECT_EQ(GameManager::Instance(other).Objectives, 0);
}

TEST_F(GameManagerTest, TaskCompleteLowersCountThenChecksAtOnce) {
    FakeController& controller = add_controller();
    game().Objectives = 1;
    game().TaskComplete();
    // The check ran inside the call and saw the lowered count.
    EXPECT_EQ(game().Objectives, 0);
    // A single 0 proves both the order and the timing: a check made before the decrement would
    // have recorded 1, and a deferred one nothing yet.
    EXPECT_EQ(controller.checks, std::vector<int>{0});
    // Past zero the count is not clamped and the check still runs.
    game().TaskComplete();
    EXPECT_EQ(game().Objectives, -1);
    EXPECT_EQ(controller.checks, (std::vector<int>{0, -1}));
}

TEST_F(GameManagerTest, GameLooseMarksLostAndKeepsCount) {
    FakeController& controller = add_controller();
    game().Objectives = 3;
    game().GameLoose();
    EXPECT_EQ(game().GameStatus, "Loose");
    EXPECT_EQ(game().Objectives, 3);
    // The status was already "Loose" when the controller was called, so it can tell a loss from a
    // completed task within the check.
    EXPECT_EQ(controller.statuses, std::vector<std::string>{"Loose"});
}

TEST_F(GameManagerTest, TimerPauseReachesTheController) {
    FakeController& controller = add_controller();
    game().PauseTimer();
    EXPECT_TRUE(controller.TimerPaused);
    game().ResumeTimer();
    EXPECT_FALSE(controller.TimerPaused);
    // UpdateInventory neither calls for a check nor logs. The empty list also shows that pausing
    // and resuming do not trigger a level check.
    game().UpdateInventory();
    EXPECT_TRUE(controller.checks.empty());
    EXPECT_TRUE(log().lines().empty());
}

TEST_F(GameManagerTest, WithoutControllerChangesStateAndWarns) {
    // Three scenes: no such object, the object inactive, the object without a controller.
    const std::string missing = "no active object tagged \"GameController\" in the scene";
    // build adds its objects to an empty scene, and reason is the part of the warning that follows
    // the method name.
    struct Case {
        const char* what;
        std::function<void(te::Scene&)> build;
        std::string reason;
    };
    const Case cases[] = {
        {"no object", [](te::Scene&) {}, missing},
        {"inactive object",
         [](te::Scene& s) {
             te::SceneObject& o = s.create_object("Controller");
             o.set_tag("GameController");
             // The controller is present, so the inactive object alone is what makes the lookup
             // fail.
             o.add_component<FakeController>();
             o.set_active(false);
         },
         missing},
        {"no controller",
         [](te::Scene& s) { s.create_object("Controller").set_tag("GameController"); },
         "object \"Controller\" tagged \"GameController\" has no level controller"},
    };
    for (const Case& c : cases) {
        // Each case needs a new engine: the count must start at 0 for one TaskComplete to leave
        // -1.
        restart(with_types({register_game_types}));
        load(R"({"objects": []})");
        c.build(scene());
        // The log is compared whole below, so anything written while the scene was set up has to
        // go first.
        log().clear();
        game().TaskComplete();
        game().GameLoose();
        game().PauseTimer();
        game().ResumeTimer();
        EXPECT_EQ(game().Objectives, -1) << c.what;
        EXPECT_EQ(game().GameStatus, "Loose") << c.what;
        // One warning per call, in call order and with the method's name in front. A missing
        // controller does not undo the state change checked just above.
        const std::vector<te::LogEntry> expected = {
            {te::LogLevel::warning, "GameManager.TaskComplete: " + c.reason},
            {te::LogLevel::warning, "GameManager.GameLoose: " + c.reason},
            {te::LogLevel::warning, "GameManager.PauseTimer: " + c.reason},
            {te::LogLevel::warning, "GameManager.ResumeTimer: " + c.reason},
        };
        EXPECT_EQ(log().entries(), expected) << c.what;
    }
}

TEST_F(GameManagerTest, VelkDemoForwardsItsOperations) {
    load(R"({"objects": [
        {"id": "gc", "name": "GC", "tag": "GameController"},
        {"id": "demo", "name": "Demo", "components": [{"type": "VelkDemo"}]}
    ]})");
    FakeController& live = find("GC").add_component<FakeController>();
    auto* demo = find("Demo").get_component<VelkDemo>();
    ASSERT_NE(demo, nullptr);
    game().Objectives = 2;
    std::string error;
    // Operations are called by name through the registry, so the test fails if VelkDemo does not
    // expose one under that name.
    for (const char* op : {"TaskComplete", "PauseTimer"}) {
        EXPECT_TRUE(engine().registry().call(*demo, op, nullptr, error)) << error;
    }
    EXPECT_EQ(game().Objectives, 1);
    EXPECT_TRUE(live.TimerPaused);
    EXPECT_TRUE(engine().registry().call(*demo, "ResumeTimer", nullptr, error)) << error;
    EXPECT_TRUE(engine().registry().call(*demo, "GameLoose", nullptr, error)) << error;
    EXPECT_FALSE(live.TimerPaused);
    EXPECT_EQ(game().GameStatus, "Loose");
    // The first 1 comes from TaskComplete, which lowered 2 to 1; the second from GameLoose, which
    // checks again but leaves the count alone.
    EXPECT_EQ(live.checks, (std::vector<int>{1, 1}));
}

TEST_F(GameManagerTest, StoredActionReadsEmptyOnceItsOwnerIsGone) {
    te::SceneObject& water = scene().create_object("Water");
    // Serves only as the callback's owner here; the object has no tag, so the manager would not
    // find it as a controller.
    FakeController& owner = water.add_component<FakeController>();
    int runs = 0;
    game().action = te::OwnedCallback<>(owner, [&runs] { ++runs; });
    ASSERT_TRUE(game().action);
    game().action();
    EXPECT_EQ(runs, 1);
    // A new scene: the stored placement belongs to a destroyed scene and must not run.
    load(R"({"objects": []})");
    EXPECT_FALSE(game().action);
    // Calling the emptied callback does nothing, so a caller need not test it first. An empty
    // std::function would throw instead.
    game().action();
    EXPECT_EQ(runs, 1);
}

}  // namespace
