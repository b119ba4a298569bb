// Replays every file of a seed-corpus folder through a fuzz target's entry point, so the
// ordinary test build keeps the targets compiling and the seeds passing. All targets live in
// this one program, each entry point under its own name, so that the test build compiles
// their headers and links the libraries once rather than once a target:
//   fuzz_replay TARGET CORPUS_DIR
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "replay_targets.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TReplayTarget *target = nullptr;
    for (size_t i = 0; argc == 3 && i < ReplayTargetCount; ++i)
        if (std::strcmp(ReplayTargets[i].Name, argv[1]) == 0)
            target = &ReplayTargets[i];
    if (!target) {
        std::fprintf(stderr, "usage: %s TARGET CORPUS_DIR\ntargets:", argv[0]);
        for (size_t i = 0; i < ReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", ReplayTargets[i].Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int count = 0;
    QDirIterator it(QString::fromLocal8Bit(argv[2]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = f.readAll();
        target->Entry(reinterpret_cast<const uint8_t *>(bytes.constData()),
                      static_cast<size_t>(bytes.size()));
        ++count;
    }
    std::printf("replayed %d inputs through %s\n", count, target->Name);
    return count > 0 ? 0 : 1;
}
