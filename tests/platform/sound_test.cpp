// The Qt Multimedia sound channel answers as the queue and the previews rely
// on: a clip that cannot play counts as played out, a name with no clip
// answers nothing, and a channel holds one clip at a time.

#include "platform/sound.h"
#include "programfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaSoundChannel, AClipThatCannotPlayIsStoppedAndAClosedNameAnswersNothing) {
    platform::MediaSoundChannel channel;
    EXPECT_EQ(channel.send("status mp3 mode"), "");
    channel.send("open \"/no/such/folder/clip.wav\" alias mp3");
    channel.send("play mp3");
    EXPECT_EQ(channel.send("status mp3 mode"), "stopped");
    EXPECT_EQ(channel.send("status preview mode"), "");

    TempProgramFolder folder;
    channel.send("open \"" + folder.file("notices/hapbirth.wav") + "\" alias preview");
    EXPECT_EQ(channel.send("status mp3 mode"), "");  // the new clip took the channel
    EXPECT_NE(channel.send("status preview mode"), "");
    channel.send("close mp3");  // another name's close leaves it alone
    EXPECT_NE(channel.send("status preview mode"), "");
    channel.send("close preview");
    EXPECT_EQ(channel.send("status preview mode"), "");
}

}  // namespace
