#pragma once

#include "core/Screens.h"

// The welcome page (frmWiz1) behind the core's screens interface.
class QtWelcomeScreen : public WelcomeScreen
{
public:
    void show(qint16 iHostVersion) override;
    QString szURL() const override;
    bool bCancel() const override;
    void unload() override;
};
