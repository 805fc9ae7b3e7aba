/*
 * Lets the program read named resources either from its compiled-in tree or from one loaded
 * language module. load registers a binary resource file under a fresh root, and the destructor
 * unregisters it. So the shared_ptr held by the ResourceSet singleton decides how long a module's
 * resources stay visible. SelectLanguageModule maps the [Names] Language code to a module file and
 * swaps it in. find then searches the current root by type directory and name file.
 */
#include "app/core/resourceset.h"

#include <QDir>
#include <QFile>
#include <QResource>
#include <atomic>

#include "app/core/inifile.h"
#include "app/core/settings.h"

namespace st::app {

std::shared_ptr<LanguageModule> LanguageModule::load(const QString& file) {
    // Each load gets its own root, /langmodule1, /langmodule2 and so on, so loading the same file
    // twice does not clash.
    static std::atomic<int> counter{0};
    if (!QFile::exists(file)) return nullptr;
    const QString root = QStringLiteral("/langmodule%1").arg(++counter);
    // If registration fails, no module is made, so nothing is unregistered later.
    if (!QResource::registerResource(file, root)) return nullptr;
    // Built with new because the constructor is private.
    return std::shared_ptr<LanguageModule>(new LanguageModule(file, root));
}

LanguageModule::~LanguageModule() {
    QResource::unregisterResource(file_, root_);
}

ResourceSet& ResourceSet::current() {
    // Created on first use and shared by every caller.
    static ResourceSet set;
    return set;
}

void ResourceSet::setModule(std::shared_ptr<LanguageModule> module) {
    module_ = std::move(module);
}

std::optional<QByteArray> ResourceSet::find(const QString& type, const QString& name) const {
    // The module root needs ':' to be reached as a resource path; kOwnResourceRoot carries it
    // already.
    const QString root = module_ ? u':' + module_->root() : kOwnResourceRoot;
    const QDir rootDir(root);
    // Matching by listing makes the type and name case-insensitive; the first readable match is
    // returned.
    for (const QString& t : rootDir.entryList(QDir::Dirs)) {
        if (t.compare(type, Qt::CaseInsensitive) != 0) continue;
        const QDir typeDir(rootDir.filePath(t));
        for (const QString& n : typeDir.entryList(QDir::Files)) {
            if (n.compare(name, Qt::CaseInsensitive) != 0) continue;
            QFile f(typeDir.filePath(n));
            if (f.open(QIODevice::ReadOnly)) return f.readAll();
        }
    }
    return std::nullopt;
}

void SetResourceModule(std::shared_ptr<LanguageModule> module) {
    ResourceSet::current().setModule(std::move(module));
}

QString LanguageModulePath(const QString& programPath, const QString& code) {
    QString base = programPath;
    const qsizetype dot = base.lastIndexOf(u'.');
    const qsizetype sep = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
    // e.g. "C:/x/prog.exe" with "slo" gives "C:/x/prog.SLO"; in "C:/a.b/prog" the dot comes before
    // the separator, so nothing is cut.
    if (dot > sep) base.truncate(dot);
    return base + u'.' + code.toUpper();
}

void SelectLanguageModule(const QString& programPath, const IniFile& ini) {
    const QString code = ReadLanguageCode(ini).toUpper();
    // An empty code keeps the current set.
    if (code.isEmpty()) return;
    if (code == QStringLiteral("ENG")) {
        // ENG selects the program's own resources and releases any module.
        SetResourceModule(nullptr);
        return;
    }
    auto module = LanguageModule::load(LanguageModulePath(programPath, code));
    // A module that fails to load leaves the current set in place.
    if (!module) return;
    SetResourceModule(std::move(module));
}

}  // namespace st::app
