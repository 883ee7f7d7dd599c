// The Qt Multimedia sound channel answers as the queue and the previews rely
// on: a clip that cannot play counts as played out, a name with no clip
// answers nothing, and a channel holds one clip at a time. It comes from the
// sound module in the program folder; without the module, every clip still
// counts as played out.

#include "platform/sound/sound.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MediaSoundChannel, AClipThatCannotPlayIsStoppedAndAClosedNameAnswersNothing) {
    std::unique_ptr<platform::SoundChannel> loaded = platform::mediaSoundChannel(KINFOLIO_PROGRAM_DIR);
    ASSERT_TRUE(loaded) << "the sound module beside the built program";
    platform::SoundChannel& channel = *loaded;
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

TEST(MediaSoundChannel, WithoutTheModuleEveryClipCountsAsPlayedOut) {
    QTemporaryDir noModule;
    EXPECT_FALSE(platform::mediaSoundChannel(noModule.path()));

    // The test program's own folder holds no sound module.
    platform::setSoundChannel(nullptr);
    platform::SoundChannel& channel = platform::soundChannel();
    TempProgramFolder folder;
    channel.send("open \"" + folder.file("notices/hapbirth.wav") + "\" alias mp3");
    channel.send("play mp3");
    EXPECT_EQ(channel.send("status mp3 mode"), "stopped");
    EXPECT_EQ(channel.send("status preview mode"), "");
    channel.send("close mp3");
    EXPECT_EQ(channel.send("status mp3 mode"), "");
}

// The module is a Qt plugin, which Qt checks before it runs any of its code;
// a library that is not the sound module is refused and sound stays silent.
TEST(MediaSoundChannel, OnlyTheSoundModuleIsTaken) {
    QPluginLoader module(platform::soundModulePath(KINFOLIO_PROGRAM_DIR));
    EXPECT_EQ(module.metaData().value("IID").toString(), KinfolioSoundModule_iid);

    QTemporaryDir other;
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    ASSERT_TRUE(QFile::copy(qtCore, platform::soundModulePath(other.path())));
    EXPECT_FALSE(platform::mediaSoundChannel(other.path()));
    QFile junk(platform::soundModulePath(other.path()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a library");
    junk.close();
    EXPECT_FALSE(platform::mediaSoundChannel(other.path()));
}

TEST(MediaSoundChannel, TheModuleLoadedInTheBackgroundServesTheFirstClip) {
    platform::setSoundChannel(nullptr);
    platform::setSoundModuleFolder(KINFOLIO_PROGRAM_DIR);
    platform::loadSoundModuleInBackground();
    platform::SoundChannel& channel = platform::soundChannel();
    EXPECT_TRUE(QPluginLoader(platform::soundModulePath(KINFOLIO_PROGRAM_DIR)).isLoaded());
    channel.send("open \"/no/such/folder/clip.wav\" alias mp3");
    EXPECT_EQ(channel.send("status mp3 mode"), "stopped");
    platform::setSoundChannel(nullptr);
    platform::setSoundModuleFolder({});
}

}  // namespace
