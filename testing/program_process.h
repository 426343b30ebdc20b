// Test support: the process of a program that a test or benchmark starts (the program, its state
// driver), in a working folder of its own: a fresh folder in the temporary folder, which every user
// may read and pass through, made with the object and removed with everything in it once the process
// has ended. Never the folder the test runs in, the build folder: where another user runs the tests
// of a build folder open to every user, the program rightly takes that working folder, and with it
// the run, for another user's, and keeps only a list of its environment. The same for the
// environment: the program gets none of the variables the test run gives its tests.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "testing/program_run.h"

namespace test_process {

class CProgramProcess : private COwnWorkingFolder, public QProcess {
public:
    CProgramProcess() { setWorkingDirectory(QString::fromStdString(m_folder.Path().string())); }
};

// `environment` without the variables the test run gives its tests and the program does not read
// (kTestVariables).
inline QProcessEnvironment WithoutTestVariables(QProcessEnvironment environment) {
    for (const char* variable : kTestVariables) {
        environment.remove(QString::fromUtf8(variable));
    }
    return environment;
}

// This process's environment for a program it starts (WithoutTestVariables).
inline QProcessEnvironment ProgramEnvironment() {
    return WithoutTestVariables(QProcessEnvironment::systemEnvironment());
}

}  // namespace test_process
