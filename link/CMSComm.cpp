#include "link/CMSComm.h"

#include <QStringList>

namespace varne {

bool CMSComm::fail(const QString& reason) {
    lastError_ = reason;
    return false;
}

bool CMSComm::SetSettings(const QString& settings) {
    const QStringList parts = settings.split(',');
    if (parts.size() != 4) {
        return fail(QStringLiteral("invalid settings \"%1\"").arg(settings));
    }
    bool ok = false;
    const qint32 baud = parts[0].toInt(&ok);
    if (!ok || baud <= 0) {
        return fail(QStringLiteral("invalid baud rate \"%1\"").arg(parts[0]));
    }
    const char parity = parts[1].isEmpty() ? '\0' : parts[1].toLower().at(0).toLatin1();
    if (QByteArrayView("neoms").indexOf(parity) < 0 || parity == '\0') {
        return fail(QStringLiteral("invalid parity \"%1\"").arg(parts[1]));
    }
    const int dataBits = parts[2].toInt();
    if (dataBits < 5 || dataBits > 8) {
        return fail(QStringLiteral("invalid data bits \"%1\"").arg(parts[2]));
    }
    int stopBitsTimes2 = 0;
    if (parts[3] == "1") {
        stopBitsTimes2 = 2;
    } else if (parts[3] == "1.5") {
        stopBitsTimes2 = 3;
    } else if (parts[3] == "2") {
        stopBitsTimes2 = 4;
    } else {
        return fail(QStringLiteral("invalid stop bits \"%1\"").arg(parts[3]));
    }
    settings_ = settings;
    baudRate_ = baud;
    parity_ = parity;
    dataBits_ = dataBits;
    stopBitsTimes2_ = stopBitsTimes2;
    return !GetPortOpen() || applyLineControl();
}

// Bytes were received: the control's receive event, raised when a threshold is set.
void CMSComm::bytesArrived() {
    commEvent_ = kCommEventReceive;
    if (rThreshold_ > 0) {
        emit OnComm();
    }
}

// A vanished device reads as end of file or fails its reads. Left open, the port would report
// it again and again; it is closed once the port's own read handling has returned.
void CMSComm::noteLoss(const QString& reason) {
    if (!GetPortOpen() || lossPending_) {
        return;
    }
    lossPending_ = true;
    lastError_ = reason;
    lastPortError_ = CommPortError::Other;
    QMetaObject::invokeMethod(
        this, [this] { closeLostPort(); }, Qt::QueuedConnection);
}

void CMSComm::closeLostPort() {
    if (!lossPending_) {
        return;
    }
    lossPending_ = false;
    SetPortOpen(false);
    commEvent_ = kCommEventLinkLost;
    emit OnComm();
}

} // namespace varne
