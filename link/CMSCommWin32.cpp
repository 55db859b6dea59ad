#include "link/CMSComm.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <windows.h>

namespace varne {

namespace {

// How often the reader looks for bytes while none arrive: a byte at 38400 baud takes 0.26 ms,
// and the driver keeps what arrives meanwhile.
constexpr std::chrono::milliseconds kPollInterval{2};

QString SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                                 : QStringLiteral("system error %1").arg(code);
    if (text != nullptr) {
        LocalFree(text);
    }
    return message.trimmed();
}

} // namespace

// The port, read by a thread of its own that polls it: every byte is taken as it arrives into a
// buffer that the control's operations read on the owner's thread;
// nothing here blocks that thread longer than the caller asks. (Waiting for comm events is not
// used: it does not work on every serial device, pseudo-terminals under Wine among them.)
class CMSComm::Port {
public:
    explicit Port(CMSComm& owner) : owner_(owner) {}
    ~Port() { close(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Opens "\\.\NAME"; the system's error code on failure, else 0.
    DWORD open(const QString& name) {
        const std::wstring path = L"\\\\.\\" + name.toStdWString();
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            return GetLastError();
        }
        // A read returns at once with the bytes that wait, none included: the reader polls.
        // (Reads that wait for a quiet line or for the first byte are not kept by every
        // driver: pseudo-terminals under Wine refuse them.)
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
        timeouts.WriteTotalTimeoutConstant = 2000;
        if (!SetCommTimeouts(handle_, &timeouts) ||
            !PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT)) {
            const DWORD error = GetLastError();
            close();
            return error;
        }
        {
            std::lock_guard lock(mutex_);
            buffer_.clear();
            arrivals_ = 0;
            seen_ = 0;
            lost_ = false;
        }
        stopping_ = false;
        reader_ = std::thread([this] { readUntilStopped(); });
        return 0;
    }

    void close() {
        if (!isOpen()) {
            return;
        }
        stopping_ = true;
        if (reader_.joinable()) {
            reader_.join(); // its read ends within the read timeout
        }
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        std::lock_guard lock(mutex_);
        buffer_.clear();
    }

    // 0 or the system's error code.
    DWORD applyLine(qint32 baud, char parity, int dataBits, int stopBitsTimes2, bool dtr,
                    bool rts) {
        const std::lock_guard handle(io_);
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        if (!GetCommState(handle_, &dcb)) {
            return GetLastError();
        }
        dcb.BaudRate = static_cast<DWORD>(baud);
        dcb.ByteSize = static_cast<BYTE>(dataBits);
        dcb.Parity = parity == 'e'   ? EVENPARITY
                     : parity == 'o' ? ODDPARITY
                     : parity == 'm' ? MARKPARITY
                     : parity == 's' ? SPACEPARITY
                                     : NOPARITY;
        dcb.fParity = dcb.Parity != NOPARITY;
        dcb.StopBits = stopBitsTimes2 == 3   ? ONE5STOPBITS
                       : stopBitsTimes2 == 4 ? TWOSTOPBITS
                                             : ONESTOPBIT;
        dcb.fBinary = TRUE;
        // No handshaking of any kind.
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        return SetCommState(handle_, &dcb) ? 0 : GetLastError();
    }

    // A modem line set or cleared; devices without modem lines refuse, which is harmless.
    DWORD setModemLine(DWORD function) {
        const std::lock_guard handle(io_);
        if (EscapeCommFunction(handle_, function)) {
            return 0;
        }
        const DWORD error = GetLastError();
        return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ? 0 : error;
    }

    // 0 or the system's error code; every byte has gone to the driver when it returns.
    DWORD write(const QByteArray& bytes) {
        const std::lock_guard handle(io_);
        qsizetype done = 0;
        while (done < bytes.size()) {
            DWORD count = 0;
            if (!WriteFile(handle_, bytes.constData() + done,
                           static_cast<DWORD>(bytes.size() - done), &count, nullptr)) {
                return GetLastError();
            }
            if (count == 0) {
                return ERROR_TIMEOUT;
            }
            done += static_cast<qsizetype>(count);
        }
        return 0;
    }

    qsizetype waiting() const {
        std::lock_guard lock(mutex_);
        return buffer_.size();
    }

    QByteArray takeAll() {
        std::lock_guard lock(mutex_);
        seen_ = arrivals_;
        return std::exchange(buffer_, QByteArray());
    }

    void discard() {
        {
            const std::lock_guard handle(io_);
            PurgeComm(handle_, PURGE_RXCLEAR);
        }
        std::lock_guard lock(mutex_);
        buffer_.clear();
        seen_ = arrivals_;
    }

    // True when bytes arrived that no earlier wait has reported; false after `msecs` without,
    // or at once when the line is lost.
    bool waitForArrival(int msecs) {
        std::unique_lock lock(mutex_);
        const bool arrived =
            arrived_.wait_for(lock, std::chrono::milliseconds(msecs > 0 ? msecs : 0),
                              [this] { return arrivals_ != seen_ || lost_; });
        if (lost_) {
            return false;
        }
        seen_ = arrivals_;
        return arrived;
    }

    bool lost() const {
        std::lock_guard lock(mutex_);
        return lost_;
    }

private:
    void readUntilStopped() {
        char chunk[4096];
        while (!stopping_) {
            DWORD count = 0;
            BOOL read = FALSE;
            DWORD error = 0;
            {
                const std::lock_guard handle(io_);
                read = ReadFile(handle_, chunk, sizeof chunk, &count, nullptr);
                error = read ? 0 : GetLastError();
            }
            if (!read) {
                if (stopping_) {
                    return;
                }
                if (error != ERROR_TIMEOUT && error != ERROR_OPERATION_ABORTED) {
                    lose(error);
                    return;
                }
                continue;
            }
            if (count == 0) {
                std::this_thread::sleep_for(kPollInterval); // nothing waits: look again soon
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                buffer_.append(chunk, static_cast<qsizetype>(count));
                ++arrivals_;
            }
            arrived_.notify_all();
            QMetaObject::invokeMethod(
                &owner_, [owner = &owner_] { owner->receiveEvent(); }, Qt::QueuedConnection);
        }
    }

    void lose(DWORD error) {
        {
            std::lock_guard lock(mutex_);
            lost_ = true;
        }
        arrived_.notify_all();
        QMetaObject::invokeMethod(
            &owner_, [owner = &owner_, reason = SystemMessage(error)] { owner->noteLoss(reason); },
            Qt::QueuedConnection);
    }

    CMSComm& owner_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    // One use of the handle at a time: the system may refuse a call on a handle that another
    // thread is using (a pseudo-terminal under Wine does). Reads never wait, so it is soon free.
    std::mutex io_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    QByteArray buffer_;
    std::uint64_t arrivals_ = 0;
    std::uint64_t seen_ = 0;
    bool lost_ = false;
};

CMSComm::CMSComm(QObject* parent) : QObject(parent), port_(std::make_unique<Port>(*this)) {}

CMSComm::~CMSComm() = default;

bool CMSComm::GetPortOpen() const {
    return port_->isOpen();
}

// The reader's news of bytes, on the owner's thread: raised only while some are still waiting
// (a wait may have taken them already).
void CMSComm::receiveEvent() {
    if (port_->isOpen() && port_->waiting() > 0) {
        bytesArrived();
    }
}

bool CMSComm::applyLineControl() {
    const DWORD error =
        port_->applyLine(baudRate_, parity_, dataBits_, stopBitsTimes2_, dtrEnable_, rtsEnable_);
    return error == 0 || fail(SystemMessage(error));
}

bool CMSComm::SetDTREnable(bool enable) {
    dtrEnable_ = enable;
    if (port_->isOpen()) {
        if (const DWORD error = port_->setModemLine(enable ? SETDTR : CLRDTR); error != 0) {
            return fail(SystemMessage(error));
        }
    }
    return true;
}

bool CMSComm::SetRTSEnable(bool enable) {
    rtsEnable_ = enable;
    if (port_->isOpen()) {
        if (const DWORD error = port_->setModemLine(enable ? SETRTS : CLRRTS); error != 0) {
            return fail(SystemMessage(error));
        }
    }
    return true;
}

bool CMSComm::SetPortOpen(bool open) {
    lossPending_ = false;
    if (!open) {
        port_->close();
        return true;
    }
    if (port_->isOpen()) {
        return fail(QStringLiteral("the port is already open"));
    }
    if (const DWORD error = port_->open(portName_); error != 0) {
        lastPortError_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                             ? CommPortError::NotFound
                         : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                             ? CommPortError::Permission
                             : CommPortError::Other;
        return fail(SystemMessage(error));
    }
    lastPortError_ = CommPortError::None;
    commEvent_ = 0;
    if (!applyLineControl()) {
        port_->close();
        return false;
    }
    return true;
}

std::int32_t CMSComm::GetInBufferCount() const {
    return port_->isOpen() ? static_cast<std::int32_t>(port_->waiting()) : 0;
}

QByteArray CMSComm::GetInput() {
    return port_->isOpen() ? port_->takeAll() : QByteArray();
}

bool CMSComm::SetOutput(const QByteArray& bytes) {
    if (!port_->isOpen()) {
        return fail(QStringLiteral("the port is not open"));
    }
    const DWORD error = port_->write(bytes);
    return error == 0 || fail(SystemMessage(error));
}

void CMSComm::DiscardInput() {
    if (port_->isOpen()) {
        port_->discard();
    }
}

bool CMSComm::waitForInput(int msecs) {
    if (!port_->isOpen()) {
        return false;
    }
    const bool arrived = port_->waitForArrival(msecs);
    if (port_->lost()) {
        noteLoss(QStringLiteral("the port's device is gone"));
        closeLostPort();
        return false;
    }
    // As a port's own wait for data does, the receive event is raised within the wait, so that
    // a caller that runs no event loop (the command line) still has the bytes read.
    if (arrived) {
        receiveEvent();
    }
    return arrived;
}

} // namespace varne
