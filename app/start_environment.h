// CStartEnvironment: what zephra settles before Qt starts (CRunEnvironment, one rule for every program
// of Zephra), with what the program adds: the runtime folder leaves room for the instance's socket,
// Qt does not follow the desktop's settings in a run that keeps only its list, and programs the
// program starts (the desktop's opener) get the environment so settled (shell::SetLaunchEnvironment),
// an own run's X authority file as the user gave it. Made before the application object and ended
// after it (main, and the test programs that start the program as zephra does).
#pragma once

#include <string>

#include "services/run_environment.h"

class CStartEnvironment {
public:
    CStartEnvironment();
    CStartEnvironment(const CStartEnvironment&) = delete;
    CStartEnvironment& operator=(const CStartEnvironment&) = delete;

    // Once the application object exists: in a run that keeps only its list, icon themes are looked
    // for only in folders no other user controls.
    void AfterQtStarted() const;

    const paths::CRuntimeFolder& RuntimeFolder() const { return *m_run.RuntimeFolder(); }
    // CRunEnvironment::WhyDropped.
    std::string WhyDropped(const std::string& name) const { return m_run.WhyDropped(name); }

private:
    CRunEnvironment m_run;
};
