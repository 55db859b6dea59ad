/*
 * Implements CMSComm's port over Qt's QSerialPort, with Port being nothing more than a
 * QSerialPort. The constructor connects readyRead to bytesArrived and routes read and resource
 * errors to noteLoss. Line settings live in CMSComm's fields: they are pushed to the port when it
 * opens and by applyLineControl, while DTR and RTS reach the port only while it is open.
 * waitForInput blocks in waitForReadyRead and closes the port when a loss was noted during that
 * wait.
 */
#include "link/CMSComm.h"

#include <QSerialPort>

namespace varne {

class CMSComm::Port : public QSerialPort {};

CMSComm::CMSComm(QObject* parent) : QObject(parent), port_(std::make_unique<Port>()) {
    port_->setReadBufferSize(0);
    connect(port_.get(), &QSerialPort::readyRead, this, &CMSComm::bytesArrived);
    // Qt calls a vanished device a read or a resource error.
    connect(port_.get(), &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Every other error kind is ignored by this handler.
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) {
            noteLoss(port_->errorString());
        }
    });
}

CMSComm::~CMSComm() = default;

bool CMSComm::GetPortOpen() const {
    return port_->isOpen();
}

namespace {

QSerialPort::Parity ParityOf(char parity) {
    switch (parity) {
    case 'e':
        return QSerialPort::EvenParity;
    case 'o':
        return QSerialPort::OddParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits StopBitsOf(int stopBitsTimes2) {
    return stopBitsTimes2 == 3   ? QSerialPort::OneAndHalfStop
           : stopBitsTimes2 == 4 ? QSerialPort::TwoStop
                                 : QSerialPort::OneStop;
}

// A pseudo-terminal has no modem lines: refusing them is not a failure.
bool ModemLineRefusalIsHarmless(QSerialPort& port) {
    if (port.error() == QSerialPort::UnsupportedOperationError) {
        port.clearError();
        return true;
    }
    return false;
}

CommPortError CommPortErrorOf(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
        return CommPortError::None;
    case QSerialPort::DeviceNotFoundError:
        return CommPortError::NotFound;
    case QSerialPort::PermissionError:
        return CommPortError::Permission;
    default:
        return CommPortError::Other;
    }
}

} // namespace

bool CMSComm::applyLineControl() {
    // The && chain stops at the first setter that fails, so later settings are not applied, and
    // that setter's errorString becomes lastError.
    const bool ok = port_->setBaudRate(baudRate_) &&
                    port_->setDataBits(static_cast<QSerialPort::DataBits>(dataBits_)) &&
                    port_->setParity(ParityOf(parity_)) &&
                    port_->setStopBits(StopBitsOf(stopBitsTimes2_)) &&
                    port_->setFlowControl(QSerialPort::NoFlowControl);
    return ok || fail(port_->errorString());
}

bool CMSComm::SetDTREnable(bool enable) {
    dtrEnable_ = enable;
    // The flag is stored even while the port is closed; SetPortOpen sends it once the port opens.
    if (port_->isOpen() && !port_->setDataTerminalReady(enable) &&
        !ModemLineRefusalIsHarmless(*port_)) {
        return fail(port_->errorString());
    }
    return true;
}

bool CMSComm::SetRTSEnable(bool enable) {
    rtsEnable_ = enable;
    if (port_->isOpen() && !port_->setRequestToSend(enable) &&
        !ModemLineRefusalIsHarmless(*port_)) {
        return fail(port_->errorString());
    }
    return true;
}

bool CMSComm::SetPortOpen(bool open) {
    // Any explicit open or close cancels a pending loss, so an already queued closeLostPort then
    // does nothing.
    lossPending_ = false;
    if (!open) {
        if (port_->isOpen()) {
            port_->close();
        }
        return true;
    }
    if (port_->isOpen()) {
        return fail(QStringLiteral("the port is already open"));
    }
    // Settings go to the port before open so it opens with them; these results go unchecked, and
    // applyLineControl checks them after the open.
    port_->setPortName(portName_);
    port_->setBaudRate(baudRate_);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(dataBits_));
    port_->setParity(ParityOf(parity_));
    port_->setStopBits(StopBitsOf(stopBitsTimes2_));
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        // The open failure is sorted into NotFound, Permission or Other for the caller, and the
        // message goes into lastError.
        lastPortError_ = CommPortErrorOf(port_->error());
        return fail(port_->errorString());
    }
    lastPortError_ = CommPortError::None;
    commEvent_ = 0;
    // Line control comes first, then DTR and RTS are replayed from their stored flags; the first
    // failure among the three ends the chain and returns false.
    return applyLineControl() && SetDTREnable(dtrEnable_) && SetRTSEnable(rtsEnable_);
}

std::int32_t CMSComm::GetInBufferCount() const {
    return port_->isOpen() ? static_cast<std::int32_t>(port_->bytesAvailable()) : 0;
}

QByteArray CMSComm::GetInput() {
    return port_->isOpen() ? port_->readAll() : QByteArray();
}

bool CMSComm::SetOutput(const QByteArray& bytes) {
    if (!port_->isOpen()) {
        return fail(QStringLiteral("the port is not open"));
    }
    // A short write counts as a failure as well as an error.
    if (port_->write(bytes) != bytes.size()) {
        return fail(port_->errorString());
    }
    // The control hands the bytes to the driver before it returns.
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(1000)) {
            return fail(port_->errorString());
        }
    }
    return true;
}

void CMSComm::DiscardInput() {
    if (port_->isOpen()) {
        port_->clear(QSerialPort::Input);
        // After the system buffer is cleared, readAll empties the bytes Qt has already read into
        // its own buffer.
        port_->readAll();
    }
}

bool CMSComm::waitForInput(int msecs) {
    if (!port_->isOpen()) {
        return false;
    }
    const bool arrived = port_->waitForReadyRead(msecs);
    // The errorOccurred handler can run inside waitForReadyRead and set lossPending_; the port is
    // closed here, and false returned, so the caller sees the loss at once.
    if (lossPending_) {
        closeLostPort();
        return false;
    }
    return arrived;
}

} // namespace varne
