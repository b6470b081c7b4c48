#include "station/simulation/card.h"

#include <stdexcept>

namespace station::simulation {

void Card::setFault(Fault fault, int cv, std::uint8_t stuckMask)
{
    m_fault = fault;
    m_faultCv = cv;
    m_stuckMask = stuckMask;
}

Outcome Card::failure(int number) const
{
    if (number < 1 || number > lastCv)
        return {Outcome::Kind::NoAcknowledge, 0};
    if (m_fault == Fault::None || (m_faultCv != 0 && m_faultCv != number))
        return {Outcome::Kind::Done, 0};
    switch (m_fault) {
    case Fault::NoAcknowledge:
        return {Outcome::Kind::NoAcknowledge, 0};
    case Fault::ShortCircuit:
        return {Outcome::Kind::ShortCircuit, 0};
    case Fault::Busy:
        return {Outcome::Kind::Busy, 0};
    case Fault::Silence:
        return {Outcome::Kind::Silence, 0};
    case Fault::None:
    case Fault::StuckBit:
        break;
    }
    return {Outcome::Kind::Done, 0};
}

Outcome Card::read(int number) const
{
    Outcome outcome = failure(number);
    if (outcome.kind == Outcome::Kind::Done)
        outcome.value = cv(number);
    return outcome;
}

Outcome Card::write(int number, std::uint8_t value)
{
    Outcome outcome = failure(number);
    if (outcome.kind != Outcome::Kind::Done)
        return outcome;
    ++m_writes;
    std::uint8_t& stored = m_cvs.at(static_cast<std::size_t>(number));
    const bool stuck = m_fault == Fault::StuckBit && (m_faultCv == 0 || m_faultCv == number);
    stored = stuck ? static_cast<std::uint8_t>((stored & m_stuckMask) | (value & ~m_stuckMask)) : value;
    outcome.value = stored;
    return outcome;
}

} // namespace station::simulation
