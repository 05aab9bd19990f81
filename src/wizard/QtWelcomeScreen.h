#pragma once

#include "core/Screens.h"

// The welcome page (frmWiz1) behind the core's screens interface.
class QtWelcomeScreen : public WelcomeScreen
{
public:
    void show() override;
    QString szURL() const override;
    bool bCancel() const override;
    void unload() override;
};
