#pragma once

#include "platform/application.h"

// The application object.
class App : public Application {
    Q_OBJECT
public:
    App();
    void Event_Open() override;
};

// The application object registered at start-up.
class App& App();
