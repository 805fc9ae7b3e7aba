#pragma once
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QTextStream>
#include <functional>

#include "tools/generator.h"

namespace st::bench {

// Milliseconds one call of f takes.
inline double ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The database a benchmark runs on: the first argument, or the generated
// 100 000-entry file, made when it is not there yet.
inline QString LargeDatabase(int argc, char** argv, QTextStream& out) {
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/st_bench_100k.db");
    if (!QFileInfo::exists(path)) {
        const double gen = ms([&] { st::tools::GenerateLargeDatabase(path, 100000); });
        out << "generated " << path << " in " << gen << " ms\n";
    }
    return path;
}

}  // namespace st::bench
