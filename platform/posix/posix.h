// The real services of this machine, one file each; PosixServices puts them together.
#pragma once

#include <memory>

#include "platform/posix/posix_serial_port.h"
#include "platform/services.h"

namespace tarvolin {

// One of each of the real services of this machine, built by a program's main, which hands
// them to the program as services() and keeps this object for as long as the program runs.
class PosixServices {
 public:
  PosixServices();
  PosixServices(const PosixServices&) = delete;
  PosixServices& operator=(const PosixServices&) = delete;
  // The services, to be handed to the program.
  Services services() const;

 private:
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Environment> environment_;
  std::unique_ptr<ThisProcess> thisProcess_;
  std::unique_ptr<ChildPrograms> programs_;
  std::unique_ptr<PosixSerialPort> serialPort_;
  std::unique_ptr<Terminal> consoleBesideCaller_;
};

// The first step of a program on this machine, before anything else can take time or make a
// descriptor: from here on SIGTERM, SIGHUP, SIGINT and SIGQUIT are a request to end (as
// ThisProcess::CatchEndingSignals describes), a standard input, output or error that was closed
// is /dev/null, a write to a pipe nobody reads fails instead of ending the program, and a
// write past the file-size limit fails with 61 "Disk full" instead of ending it.
void StartPosixProgram();

// Each a new object of its own; the child programs' and the serial port's waits are timed
// by `clock`.
std::unique_ptr<FileSystem> MakePosixFiles();
std::unique_ptr<Terminal> MakePosixTerminal();
std::unique_ptr<Terminal> MakePosixConsoleBesideCaller();
std::unique_ptr<Clock> MakePosixClock();
std::unique_ptr<Environment> MakePosixEnvironment();
std::unique_ptr<ThisProcess> MakePosixThisProcess();
std::unique_ptr<ChildPrograms> MakePosixChildPrograms(Clock& clock);

// The moment `secondsSinceEpoch` (seconds since 1970-01-01T00:00:00Z) in the host's local
// time zone, as the clock's LocalNow gives it; in UTC when the zone cannot show it.
LocalTime LocalTimeAt(int64_t secondsSinceEpoch);

// A serial device for a child program (device_port.cc): opened without waiting for
// carrier, held for this program and its children alone (flock, and TIOCEXCL on a serial
// port, as Claim holds it), set to raw 8N1 at `bitsPerSecond` with RTS/CTS flow control and
// HUPCL off, for this process to relay (non-blocking). kNoError with *fd (close-on-exec); 68
// "Device unavailable" or 7 "Out of memory" as SerialPort::Claim gives them.
ErrorNumber OpenDeviceForProgram(const std::string& device, int bitsPerSecond, int* fd);
// Ends the hold of OpenDeviceForProgram and closes `fd`; DTR and RTS stay as they are.
void LetDeviceGo(int fd);
// True when the terminal `fd` has modem lines: a serial port has them; a pseudo-terminal, a
// socket or a pipe has none (TIOCMGET fails).
bool HasModemLines(int fd);

// SIGTERM, SIGHUP, SIGINT and SIGQUIT as a request to end the program
// (posix_ending_signals.cc). Once CatchEndingSignals has run, each of them sets a flag
// (EndingSignalArrived), and, once OpenEndingSignalPipe has too, makes the read end of a pipe
// readable for good, so that every wait that polls EndingSignalFd() wakes at once and stays
// awake. A signal that came before the pipe was made makes it readable as it is made.
void CatchEndingSignals();
void OpenEndingSignalPipe();
bool EndingSignalArrived();
// The pipe's read end; -1 while there is none.
int EndingSignalFd();
// True once CatchEndingSignals has run.
bool EndingSignalsCaught();
// How many ending signals have come so far, and the number of the last one (0: none).
unsigned EndingSignalCount();
int LastEndingSignal();
// While `ignored`, a SIGINT or SIGQUIT raised by the terminal (a key typed at it) is dropped,
// and one sent by a process still counts: for the time a program started from this one runs
// on the same terminal and takes the key itself.
void IgnoreTypedKeyboardSignals(bool ignored);

}  // namespace tarvolin
