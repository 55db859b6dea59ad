#pragma once

#include "library/LibraryLocation.h"
#include "records/DownloadFromTester.h"

#include <QActionGroup>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace varne::records {

// The window's controls of a download from the tester: "Download from Tester" (Ctrl+D, an
// action of the window), the report each download writes (remembered between runs), the bar of
// the bytes received and the tester's state for the status bar, and the busy cursor while a
// download runs. What a download tells, and its end, go to the window.
class TesterDownloadControls : public QObject {
    Q_OBJECT
public:
    // `libraryOpen` is the library a download is added to; none: the default library beside the
    // reports.
    TesterDownloadControls(QWidget& window,
                           std::function<std::optional<library::LibraryLocation>()> libraryOpen);
    ~TesterDownloadControls() override;

    DownloadFromTester& tester() const { return *tester_; }
    QAction& action() const { return tester_->action(); }
    // The reports a download may write, one of them checked.
    QList<QAction*> outputActions() const { return outputGroup_.actions(); }
    QProgressBar& progressBar() { return progress_; }
    QLabel& stateLabel() { return state_; }

    // Asks for a download; false when none can begin now (no tester found, one running).
    bool start();
    // Stops the download's thread at once, abandoning a download under way and closing its
    // port; nothing else of the controls may be used afterwards.
    void abandon();

signals:
    void told(const QString& text, bool error);
    // The download has ended: `written` when its report or its library entry was made, with
    // everything it told and whether any of it was an error or warning.
    void ended(bool written, const QStringList& messages, bool failure);

private:
    void buildOutputs();
    void showProgress(qulonglong received, qulonglong total);

    QActionGroup outputGroup_{this};
    std::unique_ptr<DownloadFromTester> tester_;
    QProgressBar progress_;
    QLabel state_;
};

} // namespace varne::records
