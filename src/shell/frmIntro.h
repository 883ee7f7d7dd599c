#pragma once
// The main page: the title, the intro animation, the theme picture and the
// six options that lead to the pages.

#include "platform/widgets/form.h"

namespace platform {
class Timer;
}

class FrmIntro : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* FormName = "frmIntro";
    FrmIntro();

    void Load() override;
    void setTips() override;

    platform::Timer* tmrTimer = nullptr;
    int tickCount() const { return m_ticks; }

private:
    void buildTitle();
    void buildPictures();
    void buildCircles();
    void buildOptions();
    void onResize();
    void onOptionClicked(int index);
    void onTimer();

    int m_ticks = 0;
};

inline FrmIntro& frmIntro() { return platform::forms::instance<FrmIntro>(); }
