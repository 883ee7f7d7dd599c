// Windows with default instances: the close box goes through the unload.

#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace forms = platform::forms;
namespace dlg = platform::dialogs::test;

namespace {

// A dialog whose Unload always throws, so closing it runs the error path of the close box.
struct FailingDialog : platform::Form {
    static constexpr const char* FormName = "frmFailing";
    FailingDialog() : Form(FormName, Kind::Dialog, 3000, 2000) {}
    void Unload() override { throw std::runtime_error("unload failed"); }
};

TEST(Form, AnErrorWhileClosingByTheCloseBoxIsReportedAndTheWindowStillGoes) {
    dlg::enable();
    dlg::clear();
    auto& dialog = forms::instance<FailingDialog>();
    dialog.Show();
    // Closing by the close box rather than calling Unload: the failure shows up as the general
    // error text, yet the form is no longer loaded.
    dialog.close();
    EXPECT_EQ(dlg::texts(), QStringList{"There has been an error. Please try again."});
    EXPECT_FALSE(forms::isLoaded(FailingDialog::FormName));
    // Delivers the queued deferred deletes so the closed window is destroyed before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlg::enable(false);
}

struct PlainDialog : platform::Form {
    static constexpr const char* FormName = "frmPlain";
    PlainDialog() : Form(FormName, Kind::Dialog, 3000, 2000) {}
};

TEST(Form, AModalShowingEndsWhenTheWindowIsHiddenOrUnloaded) {
    auto& dialog = forms::instance<PlainDialog>();
    // A zero-delay timer fires only once ShowModal's loop is running, so Hide comes while the
    // modal showing waits.
    QTimer::singleShot(0, [&dialog] { dialog.Hide(); });
    dialog.ShowModal();
    EXPECT_TRUE(forms::isLoaded(PlainDialog::FormName));
    EXPECT_FALSE(dialog.isShown());

    // Unloading by name while shown modally ends that showing too.
    QTimer::singleShot(0, [] { forms::unloadByName(PlainDialog::FormName); });
    forms::instance<PlainDialog>().ShowModal();
    EXPECT_FALSE(forms::isLoaded(PlainDialog::FormName));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
