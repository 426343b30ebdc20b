// A key's presses told from the repeats of the key held down, by Qt's flag and by the X server's
// times, whichever way the repeats come.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/key_presses.h"

namespace {

// Defaults make an F1 event at time 0 without Qt's repeat flag, so a case may give only the type,
// as the synthetic-events case does.
struct SKey {
    QEvent::Type type;
    int key = Qt::Key_F1;
    // Goes onto the event as its timestamp; a release and a press with equal times stand for one
    // repeat of a held key.
    std::uint64_t time = 0;
    bool autoRepeat = false;
};

constexpr QEvent::Type kPress = QEvent::KeyPress;
constexpr QEvent::Type kRelease = QEvent::KeyRelease;
constexpr QEvent::Type kOverride = QEvent::ShortcutOverride;

// The answers of Take for each event of the sequence.
std::vector<bool> Answers(const std::vector<SKey>& keys) {
    // A fresh CKeyPresses watching F1 for each sequence, so no state carries from one case into
    // the next.
    CKeyPresses presses(Qt::Key_F1);
    std::vector<bool> answers;
    for (const SKey& key : keys) {
        QKeyEvent event(key.type, key.key, Qt::NoModifier, QString(), key.autoRepeat);
        event.setTimestamp(key.time);
        answers.push_back(presses.Take(event));
        // After each F1 event other than a release, LastPressWasNew must repeat what Take just
        // answered; releases and other keys are not checked this way.
        if (key.type != kRelease && key.key == Qt::Key_F1) {
            EXPECT_EQ(presses.LastPressWasNew(), answers.back());
        }
    }
    return answers;
}

// Each case pairs events with Take's answer for each, e.g. in the busy-machine case the press at
// 670 shares its time with the release before it and answers false, while the press at 1500
// follows a release at 800 and answers true.
TEST(KeyPresses, RepeatsOfAHeldKeyAreNoPresses) {
    const struct {
        std::string name;
        std::vector<SKey> keys;
        std::vector<bool> answers;
    } cases[] = {
        {"two presses and releases",
         {{kPress, Qt::Key_F1, 10},
          {kRelease, Qt::Key_F1, 90},
          {kPress, Qt::Key_F1, 400},
          {kRelease, Qt::Key_F1, 480}},
         {true, false, true, false}},
        {"repeats Qt flags",
         {{kPress, Qt::Key_F1, 10},
          {kRelease, Qt::Key_F1, 670, true},
          {kPress, Qt::Key_F1, 670, true},
          {kRelease, Qt::Key_F1, 900}},
         {true, false, false, false}},
        {"repeats read apart on a busy machine: release and press of one time",
         {{kPress, Qt::Key_F1, 10},
          {kRelease, Qt::Key_F1, 670},
          {kPress, Qt::Key_F1, 670},
          {kRelease, Qt::Key_F1, 710},
          {kPress, Qt::Key_F1, 710},
          {kRelease, Qt::Key_F1, 800},
          {kPress, Qt::Key_F1, 1500}},
         {true, false, false, false, false, false, true}},
        {"repeats without releases",
         {{kPress, Qt::Key_F1, 10},
          {kPress, Qt::Key_F1, 670},
          {kPress, Qt::Key_F1, 710},
          {kRelease, Qt::Key_F1, 800},
          {kPress, Qt::Key_F1, 900}},
         {true, false, false, false, true}},
        {"a press seen as shortcut override and as key press",
         {{kOverride, Qt::Key_F1, 10},
          {kPress, Qt::Key_F1, 10},
          {kRelease, Qt::Key_F1, 90},
          {kOverride, Qt::Key_F1, 300}},
         {true, true, false, true}},
        {"synthetic events without a time, by Qt's flag",
         {{kPress}, {kRelease}, {kPress}, {kPress, Qt::Key_F1, 0, true}, {kRelease}},
         {true, false, true, false, false}},
        {"other keys",
         {{kPress, Qt::Key_F2, 10},
          {kPress, Qt::Key_F1, 20},
          {kRelease, Qt::Key_F2, 30},
          {kPress, Qt::Key_F1, 30}},
         {false, true, false, false}},
    };
    // SCOPED_TRACE names the failing case, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answers(c.keys), c.answers);
    }
}

}  // namespace
