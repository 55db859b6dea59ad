#include "records/TesterDownloadControls.h"

#include "base/ConfigureFolder.h"
#include "library/LibraryLocation.h"
#include "records/RecordsSettings.h"
#include "records/WindowWording.h"

#include <QAction>
#include <QApplication>
#include <QWidget>

namespace varne::records {

TesterDownloadControls::TesterDownloadControls(
    QWidget& window, std::function<std::optional<library::LibraryLocation>()> libraryOpen)
    : QObject(&window) {
    buildOutputs();
    DownloadFromTester::Setup setup;
    setup.paths = FindConfiguration().paths;
    setup.output = [this] {
        const QAction* checked = outputGroup_.checkedAction();
        return checked != nullptr ? static_cast<ReportOutput>(checked->data().toInt())
                                  : ReportOutput::Text;
    };
    setup.library = [libraryOpen = std::move(libraryOpen),
                     defaultFile = library::DefaultLibraryFile(setup.paths.textReportPath)] {
        if (const auto open = libraryOpen()) {
            return *open;
        }
        library::LibraryLocation file;
        file.file = defaultFile;
        return file;
    };
    tester_ = std::make_unique<DownloadFromTester>(std::move(setup));
    window.addAction(&tester_->action());

    progress_.setObjectName(QStringLiteral("downloadProgress"));
    progress_.setAccessibleName(tr("Download progress"));
    progress_.setFormat(tr("Receiving %v of %m bytes"));
    progress_.hide();
    state_.setAccessibleName(tr("Tester"));
    const auto showState = [this](const QString& state) {
        state_.setText(tr("Tester: %1").arg(TesterStateInWindowWords(state)));
    };
    showState(tester_->state());
    connect(tester_.get(), &DownloadFromTester::stateChanged, this, showState);
    connect(tester_.get(), &DownloadFromTester::progress, this,
            &TesterDownloadControls::showProgress);
    connect(tester_.get(), &DownloadFromTester::told, this, &TesterDownloadControls::told);
    connect(tester_.get(), &DownloadFromTester::finished, this,
            [this](bool written, const QStringList& messages, bool failure) {
                QApplication::restoreOverrideCursor();
                progress_.hide();
                emit ended(written, messages, failure);
            });
    connect(&tester_->action(), &QAction::triggered, this, &TesterDownloadControls::start);
}

TesterDownloadControls::~TesterDownloadControls() = default;

void TesterDownloadControls::buildOutputs() {
    // The report each download gets, remembered between runs.
    struct Output {
        const char* name;
        QString text;
        ReportOutput output;
    };
    const Output outputs[] = {
        {"txt", tr("&Text Report (Varne_Report.txt)"), ReportOutput::Text},
        {"docx", tr("&Word Report"), ReportOutput::Word},
        {"pdf", tr("&PDF Report"), ReportOutput::Pdf},
        {"library", tr("&Library Only (no report file)"), ReportOutput::LibraryOnly},
    };
    const QString chosen = RecordsSettings().downloadOutput();
    for (const Output& o : outputs) {
        QAction* action = outputGroup_.addAction(o.text);
        action->setObjectName(QStringLiteral("output_") + QLatin1String(o.name));
        action->setData(static_cast<int>(o.output));
        action->setCheckable(true);
        action->setChecked(chosen == QLatin1String(o.name));
        connect(action, &QAction::triggered, this, [name = QString::fromLatin1(o.name)] {
            RecordsSettings().setDownloadOutput(name);
        });
    }
    if (outputGroup_.checkedAction() == nullptr) {
        outputGroup_.actions().front()->setChecked(true);
    }
}

bool TesterDownloadControls::start() {
    if (!tester_->start()) {
        return false;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    return true;
}

void TesterDownloadControls::showProgress(qulonglong received, qulonglong total) {
    progress_.setRange(0, static_cast<int>(total));
    progress_.setValue(static_cast<int>(received));
    // Wide enough for its text at the last byte, whatever the font.
    const QString widest = progress_.format()
                               .replace(QStringLiteral("%v"), QString::number(total))
                               .replace(QStringLiteral("%m"), QString::number(total));
    progress_.setMinimumWidth(progress_.fontMetrics().horizontalAdvance(widest) +
                              progress_.fontMetrics().averageCharWidth() * 6);
    progress_.show();
    // The reply is read in one go: paint the bar now, not after it.
    progress_.repaint();
}

} // namespace varne::records
