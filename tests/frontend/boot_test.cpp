/*
 * Runs small boot scenes on a headless engine and checks when they hand over to the next scene,
 * what they tell the host and which reminder they schedule. Time moves only through the frames a
 * test runs, so waits are exact to one frame. Most tests read the recorded host messages or
 * notification calls, and the last one swaps in the desktop notification service with a clock of
 * its own.
 */
#include "frontend/notification_script.h"
#include "frontend_test.h"

namespace frontend_test {
namespace {

class BootTest : public FrontEndTest {};

// One row of the hand-off table: a boot component, its wait and what should be seen before and
// after it.
struct HandOff {
    const char* name;
    std::string component;              // the boot component with its settings
    // Waits are whole multiples of the 0.05 s frame, so that stopping one frame early is a
    // meaningful check.
    double wait;                        // seconds until the load
    std::string next;                   // scene it leads to
    std::vector<std::string> at_start;  // what the host hears when the scene starts
};

// Each boot component waits its time, not a frame less, and loads its next scene.
TEST_F(BootTest, BootScenesHandOffAfterTheirTime) {
    // Build positions follow the order of the build call below: Boot 0, One 1, Two 2, Sample 3. A
    // next scene of 2 therefore leads to "Two", and the defaults that lead to "One" land on
    // position 1.
    const HandOff cases[] = {
        {"StartNextScene, defaults", R"({"type": "StartNextScene"})", 2.0, "One", {}},
        {"StartNextScene, set",
         R"({"type": "StartNextScene", "mNextScene": 2,
          "mPlaySceneInSeconds": 0.5})",
         0.5,
         "Two",
         {}},
        {"ConsentScript, defaults",
         R"({"type": "ConsentScript",
          "PrivacyPolicyLink": "https://example.org/privacy"})",
         1.5,
         "One",
         {"LoadMainScene"}},
        {"ConsentScript, next index set",
         R"({"type": "ConsentScript", "nextSceneIndex": 2})",
         1.5,
         "Two",
         {"LoadMainScene"}},
        {"Splash", R"({"type": "Splash"})", 12.0, "Sample", {}},
    };
    for (const HandOff& c : cases) {
        SCOPED_TRACE(c.name);
        // build starts a new engine for each row, so no timer or scene carries over from the row
        // before.
        build({{"Boot", scene_of({R"({"id": "boot", "name": "Boot", "components": [)" +
                                  c.component + "]}"})},
               {"One", marker_scene("One")},
               {"Two", marker_scene("Two")},
               {"Sample", marker_scene("Sample")}});
        open("Boot");
        EXPECT_EQ(sent(), c.at_start);
        // For a wait of 2.0 this runs 1.95 seconds and Boot must still be open. The single frame
        // after it completes the wait and must bring the load.
        run_for(c.wait - kFrame);
        EXPECT_EQ(scene().name(), "Boot");
        frames(1);
        EXPECT_EQ(scene().name(), c.next);
        // The fake host outlives the engine, and the marker scene just opened has announced
        // itself, for example with "LoadOne". Left in place, that message would break the next
        // row's at_start check.
        clear_sent();
    }
}

TEST_F(BootTest, LoadSceneAdsAnnouncesItsSceneAndNeedsABridge) {
    // The first scene is built as "One" but its component says "Garage", which shows that the
    // message is made from the sceneName setting and not from the build name. "Bare" is written
    // out by hand because scene_of would add the bridge.
    build({{"One", marker_scene("Garage")}, {"Bare", R"({"objects": [{"id": "ads", "name": "Ads",
              "components": [{"type": "LoadSceneAds", "sceneName": "Bare"}]}]})"}});
    open("One");
    EXPECT_EQ(sent(), std::vector<std::string>{"LoadGarage"});
    open("Bare");  // no bridge in the scene: nothing is sent, the scene runs
    frames(2);
    EXPECT_EQ(sent(), std::vector<std::string>{"LoadGarage"});
}

// The texts are pasted in as raw JSON, so the argument must be a complete array, "[]" when there
// are none.
std::string notification_scene(const std::string& texts) {
    return scene_of({R"({"id": "n", "name": "Reminder", "components": [{"type":
        "NotificationScript", "Notifications": )" +
                     texts + "}]}"});
}

TEST_F(BootTest, NotificationScriptReplacesTheDailyReminder) {
    build({{"Boot", notification_scene(R"(["回来玩吧！", "新的任务在等你。", "大亨在等你！"])")}});
    // A fixed seed makes the picks the same on every run, so the check that all three texts turn
    // up cannot pass or fail by chance.
    te::random_seed(5);
    std::set<std::string> texts;
    for (int start = 0; start < 60; ++start) {
        open("Boot");
        const auto& calls = notifications->calls;
        // Each start adds one cancel and one schedule, so the third start makes six calls. This
        // must stop the test on failure, because the next lines index back from the end.
        ASSERT_EQ(calls.size(), 2u * static_cast<size_t>(start + 1));
        const auto& cancel = calls[calls.size() - 2];
        EXPECT_EQ(cancel.kind, te::RecordingNotifications::Call::Kind::cancel);
        EXPECT_EQ(cancel.id, 1);
        const te::LocalNotification& n = calls.back().notification;
        EXPECT_EQ(calls.back().kind, te::RecordingNotifications::Call::Kind::schedule);
        EXPECT_EQ(n.id, 1);
        // Times are in seconds: first shown after one hour, then repeated once a day.
        EXPECT_EQ(n.delay, 3600);
        EXPECT_EQ(n.repeat_interval, 86400);
        EXPECT_EQ(n.title, te::product_name());
        EXPECT_EQ(n.color, (te::NotificationColor{255, 68, 68, 255}));
        EXPECT_TRUE(n.sound && n.vibrate && n.lights);
        EXPECT_EQ(n.large_icon, "");
        texts.insert(n.text);
    }
    // Every entry can be picked, the last one too.
    EXPECT_EQ(texts, (std::set<std::string>{"回来玩吧！", "新的任务在等你。", "大亨在等你！"}));
    // Sixty schedules under the same id leave one pending, as each start cancels the previous one
    // first.
    EXPECT_EQ(notifications->pending.size(), 1u);
}

// The cancel still happens with an empty list, so a reminder from an earlier start does not
// linger.
TEST_F(BootTest, NotificationScriptWithoutTextsOnlyCancels) {
    build({{"Boot", notification_scene("[]")}});
    open("Boot");
    ASSERT_EQ(notifications->calls.size(), 1u);
    EXPECT_EQ(notifications->calls[0].kind, te::RecordingNotifications::Call::Kind::cancel);
    EXPECT_TRUE(log().contains(te::LogLevel::warning,
                               "NotificationScript: no reminder texts are set in the scene; no "
                               "reminder is scheduled"));
}

// On the desktop service: two starts half an hour apart leave one reminder in the file, due
// an hour after the second; it is shown through the frame loop once that hour has passed.
TEST_F(BootTest, TwoStartsWithinAnHourLeaveOneReminderDueAnHourAfterTheSecond) {
    build({{"Boot", notification_scene(R"(["回来玩吧！"])")}});
    double now = 1'700'000'000;
    std::vector<std::string> shown;
    // The service reads now by reference, so the test moves its clock by changing that variable,
    // apart from the engine's frame time. This has to follow build, which installs the recording
    // service.
    te::Services::of(engine()).set_notifications(std::make_unique<te::DesktopNotifications>(
        engine().data_dir(), [&now] { return now; },
        [&shown](const te::LocalNotification& n) {
            shown.push_back(n.text);
            return true;
        }));
    open("Boot");
    now += 1800;
    open("Boot");
    // A second service on the same data folder reads what the first one wrote, which shows that
    // the reminder is on disk and not just in memory.
    const auto pending = te::DesktopNotifications(engine().data_dir()).pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].due, 1'700'000'000 + 1800 + 3600);

    // The clock now stands at 5399 seconds after the first start, one short of the due time of
    // 1800 + 3600 = 5400. The frames give the service its chance to look, and the next added
    // second makes the reminder due.
    now += 3599;
    run_for(2);
    EXPECT_TRUE(shown.empty());
    now += 1;
    run_for(2);
    EXPECT_EQ(shown, std::vector<std::string>{"回来玩吧！"});
    // Once shown, the reminder stays pending and moves on by one day.
    EXPECT_EQ(te::DesktopNotifications(engine().data_dir()).pending()[0].due, now + 86400);
}

}  // namespace
}  // namespace frontend_test
