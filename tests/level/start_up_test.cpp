// Level start-up: the shared scene becomes one level before its first frame.
#include <gmock/gmock.h>

#include "flight/follow_camera.h"
#include "flight/plane_camera_smooth_follow.h"
#include "level/levels_script.h"
#include "level_test.h"
#include "platform/packages/minimap.h"
#include "platform/packages/vehicle.h"

namespace level_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StartUpTest : public LevelTest {};

TEST_F(StartUpTest, EveryLevelHidesThePanelsAndOpensItsFirstObjective) {
    Object("levelFailed")["active"] = true;
    Object("pauseMenu")["active"] = true;
    Object("fp1")["active"] = true;
    Game().GameStatus = "Loose";
    engine().time().set_scale(0);
    engine().audio().set_paused(true);
    Start(2);

    EXPECT_EQ(Game().GameStatus, "");
    EXPECT_FLOAT_EQ(engine().time().scale(), 1);
    EXPECT_FALSE(engine().audio().paused());
    for (const char* panel : {"LevelComplete", "FinalComplete", "LevelFailed", "GameExit",
                              "LoadingScreen", "PauseMenu", "HelpScreen"}) {
        EXPECT_FALSE(Active(panel)) << panel;
    }
    EXPECT_TRUE(Active("Level2"));
    EXPECT_EQ(Game().Objectives, 2);
    EXPECT_EQ(Gc().Current, 2);
    EXPECT_EQ(Gc().StartLevel, 2);
    EXPECT_TRUE(Active("FinishPoint0"));
    EXPECT_FALSE(Active("FinishPoint1"));
    EXPECT_TRUE(Active("InstructionBox"));
    EXPECT_EQ(TextOf("InstructionText").text, "去停车场");
    EXPECT_EQ(Gc().FinishCount, 1);
    EXPECT_FALSE(Active("Timer"));  // untimed
    // The effects source hangs under "SFXController" where it stands.
    te::SceneObject* fx = Gc().FX_AudioSource.get();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name(), "FX_AudioSource");
    EXPECT_EQ(fx->parent(), &Find("SFXController"));
    EXPECT_EQ(Gc().AudioSource_Parent.get(), &Find("SFXController"));
    EXPECT_EQ(fx->get_component<te::AudioSource>()->priority, 128);
    EXPECT_EQ(fx->transform().position(), Find("SFXController").transform().position());
    // Level 2 drives "Car1"; the second car is switched off and the plane held still.
    EXPECT_EQ(Gc().Players[0].get(), &Find("Car1"));
    EXPECT_TRUE(Active("DriveRig"));
    EXPECT_TRUE(Active("Driver1"));
    EXPECT_FALSE(Active("Driver2"));
    EXPECT_FALSE(On<te::VehicleController>("Car2").enabled());
    EXPECT_TRUE(On<te::RigidBody>("PlaneBody").is_kinematic());
    EXPECT_FALSE(On<te::Canvas>("PlaneCtrl").enabled());
    EXPECT_FALSE(On<te::Canvas>("MobileCtrl").enabled());
    EXPECT_FALSE(On<te::AudioSource>("Plane").enabled());
    EXPECT_FALSE(Active("Tycoon"));
    EXPECT_THAT(InspectorLines(), IsEmpty());
}

TEST_F(StartUpTest, LevelFiveFlies) {
    SetObjectives(5, 1);
    Start(5);
    te::SceneObject& body = Find("PlaneBody");
    EXPECT_TRUE(Active("Plane"));
    EXPECT_TRUE(On<te::AudioSource>("Plane").enabled());
    EXPECT_FALSE(On<te::RigidBody>("PlaneBody").is_kinematic());
    EXPECT_TRUE(On<te::Canvas>("PlaneCtrl").enabled());
    EXPECT_FALSE(On<te::Canvas>("MobileCtrl").enabled());
    EXPECT_TRUE(Active("MobileRig"));
    EXPECT_TRUE(On<PlaneCameraSmoothFollow>("RigCam").enabled());
    EXPECT_FALSE(On<FollowCamera>("RigCam").enabled());
    EXPECT_FLOAT_EQ(On<te::Camera>("RigCam").near_clip, 5);
    EXPECT_FLOAT_EQ(On<te::Camera>("RigCam").far_clip, 2500);
    EXPECT_TRUE(Active("FinishPoint0"));
    EXPECT_EQ(TextOf("InstructionText").text, "目标1");
    EXPECT_EQ(Gc().Players[0].get(), &body);
    EXPECT_EQ(Gc().PlayerMain.get(), &body);
    const te::Transform& spawn = Find("SpawnPoint").transform();
    EXPECT_NEAR(glm::distance(body.transform().position(), spawn.position()), 0, 1e-3);
    EXPECT_NEAR(body.transform().euler_angles().y, 90, 1e-3);
    // The minimap follows the controlled object from the first frame on.
    EXPECT_EQ(On<te::Minimap>("Minimap").target.get(), &body);
}

TEST_F(StartUpTest, LevelOneWaitsForTheStoryOk) {
    Game().Objectives = 7;  // left over from the last scene
    Start(1);
    EXPECT_TRUE(Active("StoryImage"));
    EXPECT_TRUE(Active("FinishPoint0"));
    EXPECT_EQ(TextOf("InstructionText").text, "去停车场");
    EXPECT_FALSE(Active("Level1"));
    // The count left over is not this level's: until the story is dismissed none is open,
    // and a report (a hand-over or a parking testing the count) wins nothing.
    EXPECT_EQ(Game().Objectives, 0);
    Game().TaskComplete();
    EXPECT_TRUE(log().contains("Level->1 has not begun yet; the report is ignored"));
    EXPECT_FLOAT_EQ(Gc().LevelTime, 0);
    EXPECT_EQ(Gc().mInstruction, "老板的飞机快到了。");
    EXPECT_EQ(Gc().Players[0].get(), &Find("Tycoon"));
    EXPECT_TRUE(Active("Tycoon"));
    EXPECT_TRUE(Active("MobileRig"));
    // Nobody walks while the story is read: the overlay is held off until OK.
    EXPECT_FALSE(On<te::Canvas>("MobileCtrl").enabled());
    // The first letter shows 0.05 s after the start, with the first frame.
    EXPECT_EQ(TextOf("StoryText").text, "老");

    // OK pressed while it types: the typing and its sound stop at once.
    Gc().StoryOkBtn();
    EXPECT_FALSE(Active("StoryImage"));
    EXPECT_FALSE(On<te::AudioSource>("StorySound").is_playing());
    EXPECT_TRUE(Active("Level1"));
    EXPECT_EQ(Game().Objectives, 2);
    EXPECT_TRUE(On<te::Canvas>("MobileCtrl").enabled());
    EXPECT_THAT(Sent(), ElementsAre("CloseStoryPanel"));
    Frames(10);
    EXPECT_EQ(TextOf("StoryText").text, "老");
    // A second press cannot start the level again (it would reset the count).
    Game().TaskComplete();
    Gc().StoryOkBtn();
    EXPECT_EQ(Game().Objectives, 1);
    EXPECT_THAT(Sent(), ElementsAre("CloseStoryPanel"));
}

TEST_F(StartUpTest, WalkingLevelsStartOnTheirCharacter) {
    struct Case {
        int level;
        int objectives;
        const char* controlled;
    };
    for (const Case& c : {Case{4, 1, "StandingMan"}, Case{4, 2, "Person"},
                          Case{6, 1, "StandingMan"}, Case{6, 3, "Person"}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.objectives);
        SetObjectives(c.level, c.objectives);
        Start(c.level);
        te::SceneObject& controlled = Find(c.controlled);
        EXPECT_EQ(Gc().Players[0].get(), &controlled);
        EXPECT_EQ(On<FollowCamera>("RigCam").target.get(), &controlled);
        // Both characters are shown again and remembered; the walker now counts as "Car1".
        EXPECT_TRUE(Active("Person"));
        EXPECT_TRUE(Active("StandingMan"));
        EXPECT_EQ(Find("Person").tag(), "Car1");
        EXPECT_EQ(On<Levels_Script>("LevelScripts").mPerson.get(), &Find("Person"));
        EXPECT_EQ(On<Levels_Script>("LevelScripts").mStandingMan.get(), &Find("StandingMan"));
        EXPECT_TRUE(On<te::Canvas>("MobileCtrl").enabled());
        EXPECT_TRUE(Active("MobileRig"));
        if (c.level == 6) {
            EXPECT_NEAR(glm::distance(Find("Car2").transform().position(),
                                      te::Vec3(86.38895f, 162.5191f, 5644.938f)),
                        0, 1e-2);
            EXPECT_NEAR(Find("Car2").transform().euler_angles().y, 315, 1e-3);
        }
    }
}

TEST_F(StartUpTest, DrivingLevelsPickTheirCar) {
    struct Case {
        int level;
        int objectives;
        const char* controlled;  // nullptr: the scene's own choice stays
        const char* camera_car;
        bool drive_rig;
    };
    for (const Case& c : {Case{3, 2, "Car1", nullptr, true}, Case{7, 2, "Car2", "Car2", true},
                          Case{8, 2, "Car1", "Car1", true}, Case{8, 3, nullptr, nullptr, false}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.objectives);
        SetObjectives(c.level, c.objectives);
        Start(c.level);
        EXPECT_EQ(Active("DriveRig"), c.drive_rig);
        if (c.controlled) {
            EXPECT_EQ(Gc().Players[0].get(), &Find(c.controlled));
        }
        te::SceneObject* followed = On<te::VehicleCamera>("DriveCam").player_car.get();
        EXPECT_EQ(followed, c.camera_car ? &Find(c.camera_car) : nullptr);
        EXPECT_EQ(On<te::Minimap>("Minimap").target.get(), Gc().Players[0].get());
        if (c.level == 7) {
            EXPECT_FALSE(On<te::VehicleController>("Car1Body").enabled());
            EXPECT_TRUE(On<te::VehicleController>("Car2").enabled());
            EXPECT_NEAR(glm::distance(Find("Car1").transform().position(),
                                      te::Vec3(-53.44226f, 162.525f, 5663.34f)),
                        0, 1e-2);
        }
        if (c.level == 8) {
            EXPECT_EQ(Active("Driver1"), c.objectives == 2);
        }
    }
}

TEST_F(StartUpTest, ATimedLevelCountsDownFromItsFullTime) {
    SetTimed(3, 1, 30);
    Start(3);
    EXPECT_TRUE(Gc().isTimerEnabled);
    EXPECT_TRUE(Active("Timer"));
    // The first tick has run with the first frame; then one per second.
    EXPECT_FLOAT_EQ(Gc().LevelTime, 89);
    EXPECT_EQ(TextOf("TimerText").text, "01:29");
    RunTo(0.95);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 89);
    RunTo(1.0);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 88);
    RunTo(10.0);
    EXPECT_FLOAT_EQ(Gc().LevelTime, 79);
    EXPECT_EQ(TextOf("TimerText").text, "01:19");
}

TEST_F(StartUpTest, MissingSpawnSlotIsReportedAndNothingMoves) {
    Game().CurrentPlayer = 2;
    const te::Vec3 car1_at{0, 162, 0};
    Start(3);
    EXPECT_TRUE(
        log().contains(te::LogLevel::error, "Player->3 has not been assigned in the inspector !"));
    EXPECT_FALSE(Gc().PlayerMain);
    EXPECT_EQ(Find("Car1").transform().position(), car1_at);
}

TEST_F(StartUpTest, MissingLevelDataIsReportedAndStartUpGoesOn) {
    struct Case {
        const char* name;
        std::function<void(LevelTest&)> change;
        int level;
        std::vector<std::string> expected;  // among the lines ending " in the inspector !"
    };
    const std::vector<Case> cases = {
        {"empty instruction",
         [](LevelTest& t) { t.LevelJson(3)["Objectives"][1]["Instruction"] = ""; },
         3,
         {"Please write insctruction for Level->3 Objective->2 in the inspector !"}},
        {"no objectives",
         [](LevelTest& t) { t.SetObjectives(3, 0); },
         3,
         {"No Objectives have been defined in the inspector !"}},
        {"rewards without bands",
         [](LevelTest& t) { t.LevelJson(3)["GiveReward"] = true; },
         3,
         {"No Rewards have been defined in the inspector !"}},
        {"no players",
         [](LevelTest& t) { t.Controller()["Players"] = Json::array(); },
         3,
         {"No Players have been assigned in the inspector !",
          "No Players for the minimap have been assigned in the inspector !"}},
        {"level beyond Levels",
         [](LevelTest&) {},
         9,
         {"Level->9 has not been defined in the inspector !"}},
        {"no second car",
         [](LevelTest& t) {
             t.RemoveObject("car2");
             t.RemoveObject("car2Engine");
             t.RemoveObject("driver2");
             t.Controller()["driver2"] = nullptr;
             t.Controller()["Players"] = {"car1"};
         },
         7,
         {"No active object tagged \"Car2\" has been assigned in the inspector !",
          "driver2 has not been assigned in the inspector !"}},
        {"no SFXController",
         [](LevelTest& t) {
             t.RemoveObject("music");
             t.RemoveObject("countDown");
             t.RemoveObject("sfx");
             t.Controller()["SFX_Elements"]["BGMusicLoops"] = Json::array();
             t.Controller()["SFX_Elements"]["CountDown"] = nullptr;
         },
         2,
         {"No object named \"SFXController\" has been assigned in the inspector !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        const Json original = Doc();
        c.change(*this);
        Start(c.level);
        Doc() = original;
        for (const std::string& line : c.expected)
            EXPECT_THAT(InspectorLines(), ::testing::Contains(line));
        // Start-up went on to its end: the effects source exists and frames run.
        EXPECT_TRUE(Gc().FX_AudioSource);
        Frames(3);
        EXPECT_FALSE(engine().quit_requested());
    }
}

TEST_F(StartUpTest, FinishPointSequenceEndsWithTheLastOneClosed) {
    SetObjectives(2, 3);
    LevelJson(2)["Objectives"][1]["FinishPoint"] = nullptr;  // only its instruction shows
    Start(2);
    Game().TaskComplete();
    EXPECT_FALSE(Active("FinishPoint0"));
    EXPECT_EQ(TextOf("InstructionText").text, "目标2");
    Game().TaskComplete();
    EXPECT_TRUE(Active("FinishPoint2"));
    EXPECT_EQ(TextOf("InstructionText").text, "目标3");
    ASSERT_EQ(Gc().FinishCount, 3);
    TextOf("InstructionText").text = "unchanged";
    Gc().ActivateFinishPoint();
    EXPECT_FALSE(Active("FinishPoint2"));
    EXPECT_EQ(TextOf("InstructionText").text, "unchanged");
    EXPECT_EQ(Gc().FinishCount, 3);
}

TEST_F(StartUpTest, ThrottleSliderFeedsForwardInput) {
    Start(5);
    On<te::Slider>("Throttle").set_value(0.75f);
    EXPECT_FLOAT_EQ(Gc().forwardInput, 0.75f);
}

TEST_F(StartUpTest, RegistryCarriesEveryFieldInDeclarationOrder) {
    const te::TypeInfo* info = engine().registry().find("Velk_GameController");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const te::FieldInfo* f : info->all_fields())
        names.push_back(f->name);
    EXPECT_THAT(
        names,
        ElementsAre("PreviousScene", "NextScene", "Players", "Game_Elements", "SFX_Elements",
                    "PlayableLevels", "Levels", "GameWinDelay", "GameLooseDelay", "SequenceID",
                    "instructionBox", "instructionBox1", "driver1", "driver2", "forwardInput",
                    "slider", "okBtn", "instructionBtn", "PlayerMain", "AudioSource_Parent",
                    "FX_AudioSource", "Current", "FinishCount", "isTimerEnabled", "Rewardamount",
                    "TimerPaused", "storyImage", "mInstruction", "instructionSound",
                    "Drive_Component", "Mobile_Component", "Tycoon", "Plane", "StartLevel",
                    "ObjectivesLeft", "LevelTime", "reward", "TimePerct"));
    for (const char* op :
         {"StoryOkBtn", "HideInstructionBox", "PauseGame", "ResumeGame", "RetryLevel", "NextLevel",
          "MainMenu", "Resuiiection", "ShowAds", "PlaneForward", "OnLevelCheck", "GameTimer",
          "CalculateRewardAmount", "OnLevelStatus", "Typer", "InstructionDelay"}) {
        EXPECT_NE(info->find_op(op), nullptr) << op;
    }
}

}  // namespace
}  // namespace level_test
