#pragma once

// Why an operation through a station failed, and the run with it: on the programming track or on the
// main track, whatever the station and the link to it.

#include <QString>

namespace station {

enum class Failure {
    NoAcknowledge,   // the card did not acknowledge: absent, unpowered, or not alone on the track
    ShortCircuit,    // the programming track's current went beyond its limit
    Busy,            // the station was busy and refused the request
    Silence,         // no answer within the bound
    ReadBackDiffers, // a written CV reads back another value
    ConnectionLost,  // the link closed in the middle of the run
    PortMissing,     // the serial port does not exist
    PortDenied,      // the user may not open the serial port
    PortBusy,        // another program has the serial port open
    NotSerialPort,   // what was named as a serial port is a file, a folder or another device
    Unreachable,     // the network station could not be reached
    NoStation,       // something answered on the link, but not the expected station
    Cancelled,       // the person stopped the run
    // What a station says of itself in the middle of an operation.
    CannotMeasure,      // the programming track cannot measure the card's acknowledgement
    NoProgrammingTrack, // the station has no programming track configured
    NoServiceMode,      // the station cannot program on a programming track at all
    ServiceModeLeft,    // the station left programming mode in the middle of the operation
    InterfaceError,     // the computer interface reported an error (detail: which, in French)
    StationError,       // any other refusal the station names by a code (detail: the code)
    Interrupted,        // another device switched the track power off or stopped the layout (detail: which)
    PowerOff,           // the main track is not powered: the accessory command was not sent
    Overload,           // the station cut a main track over its current limit (detail: the track, then the current)
};

// The cause in French, as the end of a sentence: detail is what the link or the station said
// (the port, the group that gives access, the programs that hold a port, the bound in seconds...).
QString describe(Failure failure, const QString& detail);

} // namespace station
