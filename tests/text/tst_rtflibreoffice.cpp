// The writer's RTF as another word processor reads it: LibreOffice's text
// of a saved document is the text the view shows. Skipped without
// LibreOffice.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "text/richview.h"
#include "text/rtfwriter.h"

using st::text::TRichView;

class TestRtfLibreOffice : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString soffice;

    // LibreOffice's plain text of an RTF file.
    QString textOf(const QByteArray& rtf) {
        QFile f(dir.filePath("in.rtf"));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(rtf);
        f.close();
        QFile::remove(dir.filePath("in.txt"));
        QProcess p;
        p.start(soffice,
                {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"),
                 "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), f.fileName()});
        p.waitForFinished(120000);
        QFile txt(dir.filePath("in.txt"));
        if (!txt.open(QIODevice::ReadOnly)) return {};
        QString t = QString::fromUtf8(txt.readAll());
        if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
        return t.trimmed();
    }

  private slots:
    void initTestCase() {
        soffice = QStandardPaths::findExecutable("soffice");
        if (soffice.isEmpty()) QSKIP("LibreOffice is not installed");
    }

    // Documents read by our reader, written by our writer, read by
    // LibreOffice: the paragraphs come through whole.
    void paragraphsComeThrough_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("text");
        QTest::newRow("a superscript mark, then plain text and paragraphs")
            << QByteArray("{\\rtf1\\ansi power 1 kW{\\super 1}; rest\\par next\\par last\\par}")
            << "power 1 kW1; rest\nnext\nlast";
        QTest::newRow("subscript")
            << QByteArray("{\\rtf1\\ansi H{\\sub 2}O and more\\par second\\par}")
            << "H2O and more\nsecond";
        QTest::newRow("a superscript ends the paragraph")
            << QByteArray("{\\rtf1\\ansi x{\\super 2}\\par y\\par}") << "x2\ny";
    }
    void paragraphsComeThrough() {
        QFETCH(QByteArray, source);
        QFETCH(QString, text);
        TRichView v;
        QVERIFY(v.insertRtf(source));
        QCOMPARE(textOf(st::text::WriteRtf(*v.document())), text);
    }
};

QTEST_MAIN(TestRtfLibreOffice)
#include "tst_rtflibreoffice.moc"
