// The profile dialog, its help, the import preferences and the progress dialog, worked by a
// scripted user on the window model.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/d_setup/setup_record.h"
#include "driver/dialogs/dialogs.h"
#include "driver/setup_support.h"
#include "metaink/host.h"
#include "metaink/setup.h"
#include "platform/platform.h"
#include "platform/ui.h"
#include "support/unattended.h"

namespace metaink::driver {
namespace {

using testing::ProfileDirectory;
using testing::read_text;
using testing::ScratchSetup;
using testing::write_text;
namespace p = platform;

// Someone at the screen for the length of a test: `act` gets every modal dialog.
struct ScriptedUser {
  // May stay empty: run then records the name and presses nothing.
  std::function<void(p::Window, std::string_view)> act;
  std::vector<std::string> seen;  // template names, in the order the dialogs came up
  // The platform is handed a plain pointer to this object, so the object must stay where it is and
  // the registration must not outlive it. Hence the destructor, and the deleted copies, which also
  // rule out moves.
  ScriptedUser() { p::set_dialog_user(&ScriptedUser::run, this); }
  ~ScriptedUser() { metaink::testing::attach_nobody(); }
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;
  static void run(p::Window dialog, std::string_view name, void* self) {
    auto* user = static_cast<ScriptedUser*>(self);
    // The name goes in before act runs, because act may open a further dialog and so re-enter run:
    // Help pressed in "Profile" gives "Profile", then "HELPCGI_GDI", in the order of opening.
    user->seen.emplace_back(name);
    if (user->act) user->act(dialog, name);
  }
};

// Both sections hold Color Mode, so an edit that took the first match in the file would change
// [other] and be noticed. The comment line and the CRLF line ends must survive byte for byte. Line
// Mode=119 goes with kLineNative in the record, and 120 with kLineAsPolygons.
constexpr char kProfile[] =
    "; the filter's settings\r\n[other]\r\nColor Mode=105\r\n[duder]\r\nColor Mode=103\r\n"
    "Gradient Mode=1\r\nLine Mode=119\r\nBackground Rect=0\r\n";

TEST(ProfileDialog, CancelLeavesTheProfileAndTheSettingsAsTheyWere) {
  ProfileDirectory dir;
  write_text(dir.library_profile, kProfile);
  const ScratchSetup setup;
  ScriptedUser user;
  user.act = [](p::Window dialog, std::string_view) {
    // Three clicks leave a two-state box opposite to how it began, so Cancel has a real change to
    // drop; two clicks would undo each other.
    for (const std::int32_t id : std::initializer_list<std::int32_t>{
             kControlGradients, kControlGradients, kControlGradients, 104, kControlLineMode,
             kControlBackground}) {
      p::click_control(dialog, id);
    }
    p::click_control(dialog, kControlCancel);
  };
  // EditSetup runs the dialog to its end, script included, before it returns, so the checks below
  // see the final state. The result is also left in the record's dialog_result.
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogCancel);
  EXPECT_EQ(read_text(dir.library_profile), kProfile);
  const SetupRecord r = setup.get();
  EXPECT_EQ(r.colour_mode, 103);
  EXPECT_EQ(r.gradient_mode, 1);
  EXPECT_EQ(r.line_mode, kLineNative);
  EXPECT_EQ(r.background_rectangle, 0);
  EXPECT_EQ(r.dialog_result, kDialogCancel);
  EXPECT_EQ(std::string(r.ini_path), dir.library_profile);
}

TEST(ProfileDialog, OkChangesOnlyTheClickedKeysAndTheControlsFollowTheRecord) {
  ProfileDirectory dir;
  write_text(dir.library_profile, kProfile);
  const ScratchSetup setup;
  ScriptedUser user;
  std::vector<std::uint32_t> states;
  user.act = [&](p::Window dialog, std::string_view) {
    // The controls start from the [duder] section: Color Mode=103 checks the button whose id is
    // 103, Gradient Mode=1 checks its box and Line Mode=119 leaves its box unchecked.
    EXPECT_EQ(p::button_state(dialog, 103), p::kChecked);
    EXPECT_EQ(p::button_state(dialog, kControlGradients), p::kChecked);
    EXPECT_EQ(p::button_state(dialog, kControlLineMode), p::kUnchecked);
    p::click_control(dialog, 104);
    p::click_control(dialog, kControlLineMode);
    // Taken before OK, while the dialog's controls still exist. Clicking 104 must also have
    // released 103, as the colour modes exclude one another.
    states = {p::button_state(dialog, 103), p::button_state(dialog, 104),
              p::button_state(dialog, kControlLineMode)};
    p::click_control(dialog, kControlOk);
  };
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogOk);
  EXPECT_EQ(states, (std::vector<std::uint32_t>{p::kUnchecked, p::kChecked, p::kChecked}));
  // Just two values differ from kProfile: Color Mode 103 becomes 104 and Line Mode 119 becomes
  // 120, both in [duder]. Comparing the whole text also pins the order of the keys, the comment
  // line and the [other] section.
  EXPECT_EQ(read_text(dir.library_profile),
            "; the filter's settings\r\n[other]\r\nColor Mode=105\r\n[duder]\r\nColor Mode=104\r\n"
            "Gradient Mode=1\r\nLine Mode=120\r\nBackground Rect=0\r\n");
  EXPECT_EQ(setup.get().colour_mode, 104);
  EXPECT_EQ(setup.get().line_mode, kLineAsPolygons);
  EXPECT_EQ(std::string(setup.get().ini_path), dir.library_profile);
  // Nothing of the dialog's own is left beside the profile.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.directory),
                          std::filesystem::directory_iterator()),
            1);
}

// Repeats one edit with a different file operation set to fail each time, from 1 to 39, and
// accepts two outcomes: the old text whole or the new text whole. A number beyond the operations
// that happen while the failure is armed hits nothing, and the save goes through.
TEST(ProfileDialog, AFailingFileNeverLeavesAPartOfTheProfile) {
  ProfileDirectory dir;
  const std::string edited =
      "; the filter's settings\r\n[other]\r\nColor Mode=105\r\n[duder]\r\nColor Mode=106\r\n"
      "Gradient Mode=1\r\nLine Mode=119\r\nBackground Rect=0\r\n";
  bool failed_some = false;
  for (std::uint64_t nth = 1; nth < 40; ++nth) {
    write_text(dir.library_profile, kProfile);
    const ScratchSetup setup;
    ScriptedUser user;
    user.act = [&](p::Window dialog, std::string_view) {
      p::click_control(dialog, 106);
      // Armed after the colour click and reset straight after OK, so that the failure can't fall
      // on opening the dialog or on the test's own reads and writes.
      p::fail_file_operation_at(nth);
      p::click_control(dialog, kControlOk);
      p::fail_file_operation_at(0);
    };
    // The result is not checked, since it may differ with the operation that fails.
    EditSetup(setup.handle, 0, 0);
    const std::string now = read_text(dir.library_profile);
    EXPECT_TRUE(now == kProfile || now == edited) << "operation " << nth << ":\n" << now;
    failed_some = failed_some || now == kProfile;
  }
  // Without this the test would also pass if no failure ever reached the save.
  EXPECT_TRUE(failed_some);
}

// OK writes the new profile beside the old one under a name of its own: whatever already has
// a name of the profile's (another dialog's file, a folder, a link elsewhere) is left alone.
TEST(ProfileDialog, OkPutsTheProfileInPlaceWhateverLiesBesideIt) {
  ProfileDirectory dir;
  const std::string elsewhere = dir.file("elsewhere.txt");
  struct Planted {
    const char* what;
    std::function<bool(const std::string&)> plant;  // false when it cannot be made here
  };
  const Planted planted[] = {
      {"a folder", [](const std::string& name) { return std::filesystem::create_directory(name); }},
      // A Windows user may lack the right to make links; the folder stands in everywhere.
      {"a link",
       [&](const std::string& name) {
         // The overload with an error_code reports a failure instead of throwing, which lets the
         // case be skipped.
         std::error_code failed;
         std::filesystem::create_symlink(elsewhere, name, failed);
         return !failed;
       }},
  };
  for (const Planted& plant : planted) {
    write_text(dir.library_profile, kProfile);
    write_text(elsewhere, "kept\n");
    if (!plant.plant(dir.library_profile + ".new")) {
      // Only the link may be skipped. A folder that can't be made fails the test, so the folder
      // case is sure to run.
      ASSERT_STRNE(plant.what, "a folder");
      continue;
    }
    const ScratchSetup setup;
    ScriptedUser user;
    user.act = [](p::Window dialog, std::string_view) {
      p::click_control(dialog, 106);
      p::click_control(dialog, kControlOk);
    };
    EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogOk) << plant.what;
    EXPECT_NE(read_text(dir.library_profile).find("Color Mode=106"), std::string::npos)
        << plant.what;
    // The link points at this file, so a save that wrote through the link would replace its text.
    EXPECT_EQ(read_text(elsewhere), "kept\n") << plant.what;
    // Frees the name for the next case: create_symlink fails on a name that is taken, and the link
    // case would then be skipped unnoticed. For a link, remove_all takes the link and not its
    // target.
    std::filesystem::remove_all(dir.library_profile + ".new");
  }
}

TEST(ProfileDialog, WithoutACopyOkWritesTheClickedKeysIntoTheProfile) {
  ProfileDirectory dir;
  const ScratchSetup setup(dir.file("absent.ini"));
  ScriptedUser user;
  user.act = [&](p::Window dialog, std::string_view) {
    // The profile appears only now, after the dialog failed to copy it.
    write_text(dir.library_profile, "[duder]\r\nDriver=duder.7\r\n");
    p::click_control(dialog, kControlBackground);
    p::click_control(dialog, kControlOk);
  };
  // No profile at all: the dialog is not shown.
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), 0);
  // An empty profile has to exist while the second setup is made and be gone before EditSetup
  // runs, so that the dialog opens with nothing to copy. The script then puts a profile in place,
  // and OK must add its key to that text.
  write_text(dir.library_profile, "");
  const ScratchSetup found;
  std::filesystem::remove(dir.library_profile);
  EXPECT_EQ(EditSetup(found.handle, 0, 0), kDialogOk);
  // The expected number comes from the record, because neither the empty profile nor the later one
  // sets Background Rect. The new key goes after the Driver line, which stays as it was.
  EXPECT_EQ(read_text(dir.library_profile), "[duder]\r\nDriver=duder.7\r\nBackground Rect=" +
                                                std::to_string(found.get().background_rectangle) +
                                                "\r\n");
}

// Contexts received by record_setup_call, in order. It is a global that outlives a test, so it has
// to be cleared before use.
std::vector<std::uint64_t> g_calls;

// Stands in for the filter's setup and presses the Setup button again from inside. Were that press
// passed on, this function would be called again without end; the single 42 in g_calls shows that
// it is not.
std::uint32_t record_setup_call(std::uint64_t context, std::uint32_t zero, std::uint64_t window) {
  g_calls.push_back(context);
  EXPECT_EQ(zero, 0u);
  // A second press while the filter's setup runs is not passed on.
  p::click_control(window, kControlSetup);
  return 0;
}

TEST(ImportPreferences, TheFiltersSetupRunsOnceAndNeedsAContext) {
  ProfileDirectory dir;
  write_text(dir.library_profile, kProfile);
  const ScratchSetup setup;
  ScriptedUser user;
  // Starts opposite to what the first check wants, so EXPECT_FALSE(enabled) can't pass unless the
  // Profile dialog came up. The later EXPECT_TRUE starts from false in the same way.
  bool enabled = true;
  user.act = [&](p::Window dialog, std::string_view name) {
    // The caption given to TVXImportPref shows on its own box and also on the Profile dialog that
    // a later EditSetup opens.
    EXPECT_EQ(p::window_text(dialog), "Picture options");
    if (name == "Profile") {
      enabled = p::window_enabled(p::dialog_item(dialog, kControlSetup));
      p::click_control(dialog, kControlSetup);
    }
    p::click_control(dialog, kControlOk);
  };
  g_calls.clear();
  // Without a callback the answer is 0 and no dialog comes up.
  EXPECT_EQ(TVXImportPref(setup.handle, 0, 0, nullptr, 0, "Picture options"), 0);
  EXPECT_TRUE(user.seen.empty());
  // Context 0 leaves the Setup button disabled, so the script's click on it does nothing. What is
  // passed here outlasts the call: the EditSetup after it depends on it.
  EXPECT_EQ(TVXImportPref(setup.handle, 0, 0, record_setup_call, 0, "Picture options"), kDialogOk);
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogOk);
  EXPECT_FALSE(enabled);
  EXPECT_TRUE(g_calls.empty());
  // Context 42 enables the button. The fifth argument chooses the box: 0 brought up TVXVectorBox,
  // 1 brings up TVXRasterBox.
  EXPECT_EQ(TVXImportPref(setup.handle, 42, 0, record_setup_call, 1, "Picture options"), kDialogOk);
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogOk);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(g_calls, std::vector<std::uint64_t>{42});
  EXPECT_EQ(user.seen,
            (std::vector<std::string>{"TVXVectorBox", "Profile", "TVXRasterBox", "Profile"}));
}

TEST(ProfileDialog, HelpAndTheCloseBox) {
  ProfileDirectory dir;
  write_text(dir.library_profile, kProfile);
  const ScratchSetup setup;
  ScriptedUser user;
  user.act = [&](p::Window dialog, std::string_view name) {
    if (name == "Profile") {
      // Leaves a change pending, so the checks below can tell that the close box acts as Cancel
      // and not as OK.
      p::click_control(dialog, kControlGradients);
      p::click_control(dialog, kControlHelp);
    }
    // Nobody presses anything more: each dialog is closed with its close box.
  };
  EXPECT_EQ(EditSetup(setup.handle, 0, 0), kDialogCancel);
  EXPECT_EQ(user.seen, (std::vector<std::string>{"Profile", "HELPCGI_GDI"}));
  EXPECT_EQ(read_text(dir.library_profile), kProfile);
  EXPECT_EQ(setup.get().gradient_mode, 1);
}

TEST(Dialogs, CentringKeepsTheDialogOnTheScreen) {
  const p::Window left = p::create_window(0, {100, 100, 500, 400}, false);
  // Only 150 wide and flush with the screen's right edge. Ignoring a frame, a dialog 200 wide
  // centred on it would start at the screen width less 175 and stick out by 25, so it has to be
  // pushed back to the screen width less 200.
  const p::Window right =
      p::create_window(0, {p::screen_width() - 150, 50, p::screen_width(), 350}, false);
  struct Case {
    p::Window parent;
    std::int32_t x, y;
  };
  const std::int32_t w = 200, h = 100;
  // Centred over the parent's client area, which a frame may make smaller than the window.
  const p::Rect l = p::client_rect_on_screen(left);
  const p::Rect r = p::client_rect_on_screen(right);
  // Without a frame, the left parent gives x = 100 + (400 - 200) / 2 = 200 and y = 100 + (300 -
  // 100) / 2 = 200. Parent 0 means centring on the screen.
  for (const Case& c : {Case{left, l.left + (l.width() - w) / 2, l.top + (l.height() - h) / 2},
                        Case{right, p::screen_width() - w, r.top + (r.height() - h) / 2},
                        Case{0, (p::screen_width() - w) / 2, (p::screen_height() - h) / 2}}) {
    const p::Window dialog = p::create_window(c.parent, {0, 0, w, h}, false);
    EXPECT_EQ(CenterWindowA(c.parent, dialog), 1);
    const p::Rect moved = p::window_rect(dialog);
    EXPECT_EQ(moved.left, c.x);
    EXPECT_EQ(moved.top, c.y);
    EXPECT_EQ(moved.width(), w);
    p::destroy_window(dialog);
  }
  p::destroy_window(left);
  p::destroy_window(right);
}

// The percentages drawn on the bar, in order.
std::vector<std::string> percentages(std::uint64_t status_dialog) {
  std::vector<std::string> shown;
  const p::Window bar = p::dialog_item(status_dialog, kControlBar);
  for (const p::PaintRecord& r : p::painted(bar)) {
    // Only white text is taken, so the same percentage painted in another colour adds no second
    // entry.
    if (r.kind == p::PaintRecord::Kind::kText && r.colour == p::kWhite) shown.push_back(r.text);
  }
  return shown;
}

// The progress dialog of a status handle: the record's first field.
p::Window status_dialog(std::uint64_t status) {
  // Relies on the record beginning with the dialog's 64-bit window handle. The field is read
  // before the unlock, as the pointer holds good only while locked. A result of 0 means that there
  // is no dialog.
  const auto* record = static_cast<const std::uint64_t*>(mi_global_lock(status));
  const p::Window dialog = record != nullptr ? record[0] : 0;
  mi_global_unlock(status);
  return dialog;
}

TEST(Progress, ShowsTheGrowingPercentageOfEachStage) {
  ProfileDirectory dir;
  const p::Window top = p::create_window(0, {0, 0, 800, 600}, false);
  // The owner sits inside top. Showing the dialog must disable top, the outer window, while
  // destroying it must give the focus back to the owner.
  const p::Window owner = p::create_window(top, {10, 10, 200, 200}, true);
  // 0x0203002A splits into 2, 3 and 0x2A = 42, shown as 2.3.42. The & in the path is doubled in
  // the control's text because a single one would mark an access key and vanish.
  const std::uint64_t status =
      CreateTVXDialog(owner, "Reader", "C:\\pictures\\a&b.pic", 0, 0x0203002A, nullptr);
  ASSERT_NE(status, 0u);
  const p::Window dialog = status_dialog(status);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(p::window_enabled(top));
  EXPECT_EQ(p::window_text(p::dialog_item(dialog, kControlTitleLine)), "Reader - Version 2.3.42");
  EXPECT_EQ(p::window_text(p::dialog_item(dialog, kControlFileLine)),
            "Importing C:\\pictures\\a&&b.pic");
  for (const std::uint32_t value : {1u, 2u, 3u, 4u}) {
    EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, value, 0, 0, 0), 0u);
  }
  // Opens a second stage that starts at 50 and covers 50 more, so a report of 50 shows 50 + 50 *
  // 50 / 100 = 75%. This call draws no percentage, and neither do the reports of 1, 3 and 0.
  EXPECT_EQ(GetSet_DialogStatus(status, 0, static_cast<std::uint32_t>(-1), 50, 50, 0, 0), 0u);
  for (const std::uint32_t value : {0u, 50u, 100u}) {
    GetSet_DialogStatus(status, 0, 0, value, 0, 0, 0);
  }
  EXPECT_EQ(percentages(dialog), (std::vector<std::string>{"2%", "4%", "75%", "100%"}));
  EXPECT_EQ(DestroyTVXDialog(status), 0);
  EXPECT_TRUE(p::window_enabled(top));
  EXPECT_EQ(p::focus_window(), owner);
  EXPECT_FALSE(p::is_window(dialog));
  p::destroy_window(top);
}

// However large the report, the bar stays inside its area and the report still counts.
TEST(Progress, TheBarStaysInItsAreaForAnyValue) {
  ProfileDirectory dir;
  const p::Window owner = p::create_window(0, {0, 0, 300, 300}, false);
  const std::uint64_t status = CreateTVXDialog(owner, "Reader", "x.pic", 0, 0, nullptr);
  const p::Window dialog = status_dialog(status);
  ASSERT_NE(dialog, 0u);
  const p::Window bar = p::dialog_item(dialog, kControlBar);
  const p::Rect area = p::client_rect(bar);
  // A scale of 100 000 %, then the largest reports in both modes.
  EXPECT_EQ(GetSet_DialogStatus(status, 0, static_cast<std::uint32_t>(-2), 100000, 0, 0, 0), 0u);
  // Scaled by 100000, even the first value makes 30000000000, which no 32-bit integer holds.
  for (const std::uint32_t value : {300000u, 30000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, value, 0, 0, 0), 0u);
  }
  GetSet_DialogStatus(status, 0, static_cast<std::uint32_t>(-3), 0, 0, 0, 0);
  // 0x7FFFFFFF is the largest signed 32-bit value, so adding anything to it in that width would
  // overflow.
  GetSet_DialogStatus(status, 0, static_cast<std::uint32_t>(-1), 0x7FFFFFFF, 0, 0, 0);
  GetSet_DialogStatus(status, 0, 0, 0xFFFFFFFFu, 0, 0, 0);
  std::size_t fills = 0;
  for (const p::PaintRecord& r : p::painted(bar)) {
    if (r.kind != p::PaintRecord::Kind::kFill) continue;
    ++fills;
    EXPECT_GE(r.rect.left, area.left);
    EXPECT_LE(r.rect.right, area.right);
    // An empty fill, with left equal to right, is allowed; an inverted one is not.
    EXPECT_LE(r.rect.left, r.rect.right);
  }
  // Keeps the loop's checks from passing for want of fills.
  EXPECT_GT(fills, 1u);
  EXPECT_EQ(DestroyTVXDialog(status), 0);
  p::destroy_window(owner);
}

TEST(Progress, TheEmblemIsPaintedAtItsOwnSize) {
  ProfileDirectory dir;
  const p::Window owner = p::create_window(0, {0, 0, 300, 300}, false);
  const std::uint64_t status = CreateTVXDialog(owner, "Reader", "x.pic", 0, 0, nullptr);
  const p::Window dialog = status_dialog(status);
  ASSERT_NE(dialog, 0u);
  // A sent message is handled before the call returns, so the painting can be examined at once.
  p::send_message(dialog, p::kMessagePaint, 0, 0);
  const p::Window emblem = p::dialog_item(dialog, kControlBitmap);
  const std::vector<p::PaintRecord> painted = p::painted(emblem);
  // Has to stop the test on failure, since painted[0] is read next.
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].kind, p::PaintRecord::Kind::kBitmap);
  EXPECT_EQ(painted[0].rop, 0x8800C6u);  // ANDed onto the dialog's face
  const p::Rect control = p::client_rect(emblem);
  EXPECT_EQ(painted[0].rect.left, control.left);
  EXPECT_EQ(painted[0].rect.top, control.top);
  // The size is fixed at 32 by 32 and not taken from the control, which gives only the top left
  // corner.
  EXPECT_EQ(painted[0].rect.width(), 32);
  EXPECT_EQ(painted[0].rect.height(), 32);
  EXPECT_EQ(DestroyTVXDialog(status), 0);
  p::destroy_window(owner);
}

TEST(Progress, ALongPathKeepsItsDriveAndLastComponents) {
  // Counts one unit per character, so the widths passed below are plain character counts.
  const auto measure = [](p::Window, std::string_view text) {
    return static_cast<std::int32_t>(text.size());
  };
  // The shortened line has 33 characters. Keeping "two thousand\" as well would add 13 and make
  // 46, over the limit of 40.
  const std::string path = "C:\\pictures\\holidays\\two thousand\\beach\\sunset.pic";
  EXPECT_EQ(fit_file_line("Importing ", path, "", 40, measure, 0),
            "Importing C:\\...\\beach\\sunset.pic");
  // A path that starts with a slash keeps that slash in place of a drive. The result has 18
  // characters; "pictures/" would bring it to 27, over 20.
  EXPECT_EQ(fit_file_line("", "/home/someone/pictures/r&d/plan.pic", "", 20, measure, 0),
            "/.../r&&d/plan.pic");
  // Without a separator, or when nothing fits, the line ends as it can.
  EXPECT_EQ(fit_file_line("", "averyveryverylongname.pic", "", 5, measure, 0),
            "averyveryverylongname.pic");
  // Even "C:\..." has 6 characters against a limit of 3, so the shortening stops there although
  // the line is still too wide.
  EXPECT_EQ(fit_file_line("", "C:\\x\\yyyyyyyyyyyyyyyyyyyy", "", 3, measure, 0), "C:\\...");
}

// Filled by the window procedure, which has no parameter for the test's data, and destroyed at the
// end of the test.
std::uint64_t g_other_setup = 0;

std::intptr_t press_cancel_and_meddle(p::Window window, std::uint32_t message, std::uint64_t,
                                      std::int64_t) {
  // Only the message that the test posts makes a setup. A window can receive others too, and each
  // would replace the handle kept above and lose the earlier setup.
  if (message != 0x8001) return 0;
  // Library code run by a dispatched message: another setup becomes current.
  g_other_setup = CreateSetup(0, nullptr, nullptr, nullptr);
  (void)window;
  return 1;
}

TEST(Progress, CancelStopsTheImportAndTheImportKeepsItsState) {
  ProfileDirectory dir;
  const ScratchSetup running;
  const p::Window owner = p::create_window(0, {0, 0, 300, 300}, false);
  const std::uint64_t status = CreateTVXDialog(owner, "Reader", "x.pic", 0, 0, nullptr);
  const p::Window dialog = status_dialog(status);
  const p::Window helper = p::create_window(0, {0, 0, 10, 10}, false);
  p::set_window_proc(helper, press_cancel_and_meddle);
  // Both messages wait in the queue until GetSet_DialogStatus dispatches them. The helper's is
  // posted first, so another setup has become current by the time Cancel is handled.
  p::post_message(helper, 0x8001, 0, 0);
  p::post_message(dialog, p::kMessageCommand, kControlCancel, 0);
  EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, 10, 0, 0, 0), 1u);
  // The report must put the running import's setup back as the current one after dispatching.
  EXPECT_EQ(setup_globals().current_handle, running.handle);
  // Cancel sticks: later reports answer 1 too, with no further message, and destroying the dialog
  // gives 5355.
  EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, 20, 0, 0, 0), 1u);
  EXPECT_EQ(DestroyTVXDialog(status), 5355);
  DestroySetup(g_other_setup);
  p::destroy_window(helper);
  p::destroy_window(owner);
}

std::vector<std::vector<std::int64_t>> g_relayed;

// Answers 7, which differs from the 0 and 1 of GetSet_DialogStatus itself, so a relayed answer is
// recognisable. The code is stored as signed, which lets -2 be compared as -2.
std::uint32_t outer_status(std::uint64_t, std::uint32_t operation, std::uint32_t code,
                           std::uint32_t value, std::int32_t second, std::uint32_t, std::uint64_t) {
  g_relayed.push_back({operation, static_cast<std::int32_t>(code), value, second});
  return 7;
}

TEST(Progress, TheHostsCallbackTakesEveryReportAndTheStatusBecomesAHostError) {
  g_relayed.clear();
  const std::uint64_t status = CreateTVXDialog(0, "Reader", "x.pic", 0, 0, outer_status);
  EXPECT_EQ(GetSet_DialogStatus(status, 0, static_cast<std::uint32_t>(-2), 80, 5, 0, 0), 7u);
  EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, 30, 0, 0, 0), 7u);
  EXPECT_EQ(GetSet_DialogStatus(status, 1, 9, 1, 2, 0, 0), 7u);
  // Operation 3 records a status. It is relayed like the others, but the answer is 1 and not the
  // callback's 7.
  EXPECT_EQ(GetSet_DialogStatus(status, 3, 1033, 0, 0, 0, 0), 1u);
  EXPECT_EQ(GetSet_DialogStatus(status, 3, 7, 0, 0, 0, 0), 1u);  // the first status stays
  // Once a status is set, a report is answered with 1 and not relayed: the list below has no entry
  // with 40.
  EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, 40, 0, 0, 0), 1u);
  EXPECT_EQ(g_relayed,
            (std::vector<std::vector<std::int64_t>>{
                {0, -2, 80, 5}, {0, 0, 30, 0}, {1, 9, 1, 2}, {3, 1033, 0, 0}, {3, 7, 0, 0}}));
  // 5313 belongs to 1033, the first status, and not to the 7 that followed. Status handle 0, tried
  // next, gives 0 from both functions.
  EXPECT_EQ(DestroyTVXDialog(status), 5313);
  EXPECT_EQ(GetSet_DialogStatus(0, 0, 0, 40, 0, 0, 0), 0u);
  EXPECT_EQ(DestroyTVXDialog(0), 0);

  struct Case {
    std::uint32_t filter_status;
    std::int32_t host_error;
  };
  // Each case needs a status handle of its own, because the first status set on a handle stays.
  // Negative statuses travel as unsigned values, and 61 gives the same 5355 as pressing Cancel.
  for (const Case c :
       {Case{5, 5318}, Case{65, 5310}, Case{63, 5312}, Case{1036, 5311},
        Case{static_cast<std::uint32_t>(-24), 5342}, Case{61, 5355},
        Case{static_cast<std::uint32_t>(-23), 5301}, Case{2050, 5314}, Case{8, 5309}}) {
    const std::uint64_t s = CreateTVXDialog(0, "", "", 0, 0, outer_status);
    GetSet_DialogStatus(s, 3, c.filter_status, 0, 0, 0, 0);
    EXPECT_EQ(DestroyTVXDialog(s), c.host_error) << c.filter_status;
  }
}

TEST(Progress, WithoutDisplayTheWaitCursorStandsIn) {
  ProfileDirectory dir;
  struct Case {
    const char* profile;
    const char* product;
    bool shown;
  };
  // The default stands only for a missing key; the setting is read to three characters.
  for (const Case& c : {Case{"[duder]\nDisplay Status=off\n", "Reader", false},
                        Case{"[duder]\nDisplay Status=\n", "Reader", false},
                        Case{"[duder]\nDisplay Status=ONE\n", "Reader", false},
                        Case{"[duder]\nDisplay Status=oN\n", "Reader", true},
                        Case{"[duder]\n", "Reader", true}, Case{"[duder]\n", "", false}}) {
    write_text(dir.library_profile, c.profile);
    const p::Window owner = p::create_window(0, {0, 0, 300, 300}, false);
    const std::uint64_t status = CreateTVXDialog(owner, c.product, "x.pic", 0, 0, nullptr);
    EXPECT_EQ(status_dialog(status) != 0, c.shown) << c.profile << c.product;
    // Reports still work and answer 0 when no dialog was made.
    EXPECT_EQ(GetSet_DialogStatus(status, 0, 0, 50, 0, 0, 0), 0u);
    // This owner has no parent, so it is itself the window that gets disabled, and only when a
    // dialog is shown.
    EXPECT_EQ(p::window_enabled(owner), !c.shown);
    EXPECT_EQ(DestroyTVXDialog(status), 0);
    p::destroy_window(owner);
  }
}

}  // namespace
}  // namespace metaink::driver
