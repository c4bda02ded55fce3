// Serves the settings portal with one colour scheme (argument: 0, 1 dark or 2 light) until killed.
// Each line read from standard input (0, 1 or 2) changes the scheme and announces it, as a
// desktop's light or dark switch does.
#include "FakeSettingsPortal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeSettingsPortal portal;
    if (!portal.isRegistered()) {
        std::fprintf(stderr, "could not own org.freedesktop.portal.Desktop on the session bus\n");
        return 1;
    }
    portal.setColorScheme(argc > 1 ? QByteArray(argv[1]).toUInt() : 0u);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &portal, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);  // end of input: keep serving the last scheme
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            bool ok = false;
            const uint scheme = pending.left(end).trimmed().toUInt(&ok);
            if (ok)
                portal.changeColorScheme(scheme);
        }
    });
    return app.exec();
}
