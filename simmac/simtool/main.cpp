/*
 * Starts the simulated tool named by argv[0], passing its arguments as raw bytes so names that are
 * not valid text reach it unchanged.
 */
#include "simmac/tools/SimTool.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i) {
        args.append(QByteArray(argv[i]));
    }
    return simmac::SimTool::run(QString::fromLocal8Bit(argv[0]), args);
}
