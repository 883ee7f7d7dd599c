// Closing the program: the work still running on threads is told to stop,
// and nothing waits for it.

#include "platform/background.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "programfolder.h"
#include "shell/app.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds the work on threads until released; should nothing release it in
// good time, it lets the work go on itself and remembers that it had to.
class HeldWork {
public:
    HeldWork() {
        platform::test::holdBackgroundWork(true);
        m_watch = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; })) m_letGo = true;
            platform::test::holdBackgroundWork(false);
        });
    }
    ~HeldWork() { release(); }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_done.notify_all();
        if (m_watch.joinable()) m_watch.join();
    }
    // True when the work had to be let go because nothing released it.
    bool letGo() const { return m_letGo; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_released = false;
    std::atomic<bool> m_letGo{false};
    std::thread m_watch;
};

class ClosingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The program's own sound: its module is loaded on a thread as the window shows.
        platform::setSoundChannel(nullptr);
        platform::setSoundModuleFolder(KINFOLIO_PROGRAM_DIR);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        platform::setSoundModuleFolder({});
    }
};

TEST_F(ClosingTest, StopWaitsNotForTheSoundModuleStillLoading) {
    platform::prepareStart();  // its threads, once a process, are not held
    HeldWork held;
    EXPECT_TRUE(startProgram());
    settle();  // the window is drawn, and the module's loading begins
    settle();
    EXPECT_EQ(platform::test::heldBackgroundWork(), 1);
    kinfolio::stop();
    const bool stoppedWhileHeld = !held.letGo();
    held.release();
    EXPECT_TRUE(stoppedWhileHeld) << "stop() waited for the sound module's loading";
    EXPECT_FALSE(kinfolio::running());
}

}  // namespace
