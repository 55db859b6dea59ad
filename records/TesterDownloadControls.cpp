/*
 * Owns one DownloadFromTester and wires the window's controls to it. A group of checkable output
 * actions picks the report each download writes, and a progress bar and state label follow the
 * tester's signals. An override cursor stays set while a download runs. abandon(), also called by
 * the destructor, destroys the tester, so nothing that reaches it may be used afterwards.
 */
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
    // Read whenever the download asks, so the action checked at that moment counts. With nothing
    // checked, a text report is written.
    setup.output = [this] {
        const QAction* checked = outputGroup_.checkedAction();
        return checked != nullptr ? static_cast<ReportOutput>(checked->data().toInt())
                                  : ReportOutput::Text;
    };
    // The default file is worked out once from the text report path. The open library, when
    // libraryOpen returns one, wins over it on each call.
    setup.library = [libraryOpen = std::move(libraryOpen),
                     defaultFile = library::DefaultLibraryFile(setup.paths.textReportPath)] {
        if (const auto open = libraryOpen()) {
            return *open;
        }
        // Only the file is set for the default library.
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
    // The current state is shown now, before any stateChanged arrives.
    showState(tester_->state());
    connect(tester_.get(), &DownloadFromTester::stateChanged, this, showState);
    connect(tester_.get(), &DownloadFromTester::progress, this,
            &TesterDownloadControls::showProgress);
    connect(tester_.get(), &DownloadFromTester::told, this, &TesterDownloadControls::told);
    // The busy cursor from the download asked for until it has ended or could not begin.
    connect(tester_.get(), &DownloadFromTester::runningChanged, this, [this](bool running) {
        if (running) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
        } else {
            // Hiding the bar when a run stops keeps it hidden until the next download's first
            // progress.
            QApplication::restoreOverrideCursor();
            progress_.hide();
        }
    });
    connect(tester_.get(), &DownloadFromTester::finished, this, &TesterDownloadControls::ended);
    connect(&tester_->action(), &QAction::triggered, this, &TesterDownloadControls::start);
}

TesterDownloadControls::~TesterDownloadControls() {
    abandon();
}

void TesterDownloadControls::abandon() {
    if (!tester_) {
        return;
    }
    // A download closed with the window leaves no busy cursor behind.
    const bool running = tester_->running();
    // Whether it runs is read before the reset, since there is no tester to ask afterwards.
    tester_.reset();
    if (running) {
        QApplication::restoreOverrideCursor();
    }
}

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
    // The saved name checks the matching action. A saved name that matches none leaves all
    // unchecked until the fallback below.
    const QString chosen = RecordsSettings().downloadOutput();
    for (const Output& o : outputs) {
        QAction* action = outputGroup_.addAction(o.text);
        action->setObjectName(QStringLiteral("output_") + QLatin1String(o.name));
        // The ReportOutput is kept as an int, which setup.output casts back.
        action->setData(static_cast<int>(o.output));
        action->setCheckable(true);
        action->setChecked(chosen == QLatin1String(o.name));
        // Each choice is saved by its short name when triggered, so the next run checks it again.
        connect(action, &QAction::triggered, this, [name = QString::fromLatin1(o.name)] {
            RecordsSettings().setDownloadOutput(name);
        });
    }
    // QActionGroup is exclusive by default, so at most one action is checked. When none matched,
    // the first (text report) is.
    if (outputGroup_.checkedAction() == nullptr) {
        outputGroup_.actions().front()->setChecked(true);
    }
}

bool TesterDownloadControls::start() {
    return tester_->start();
}

void TesterDownloadControls::showProgress(qulonglong received, qulonglong total) {
    progress_.setRange(0, static_cast<int>(total));
    progress_.setValue(static_cast<int>(received));
    // Wide enough for its text at the last byte, whatever the font.
    const QString widest = progress_.format()
                               .replace(QStringLiteral("%v"), QString::number(total))
                               .replace(QStringLiteral("%m"), QString::number(total));
    // With the untranslated format and a total of 1024, the widest text is "Receiving 1024 of 1024
    // bytes"; six average characters are added as margin.
    progress_.setMinimumWidth(progress_.fontMetrics().horizontalAdvance(widest) +
                              progress_.fontMetrics().averageCharWidth() * 6);
    progress_.show();
}

} // namespace varne::records
