#pragma once

// Arbitrary sequences of a person's actions on the window, decoded from bytes, with the checks
// of what must hold after each of them. Shared by the fuzz target and the replay of its corpus.

#include <QString>

#include <cstddef>
#include <cstdint>

struct Fenetre;
class TForm1;

// What is wrong with the window now, or nothing: the CV values against the check states, the
// route captions against the route boxes, each row under DCC or by lever, the addresses, CV1
// and CV9 against the address text.
QString invariantRompu(const TForm1& form);

// Plays the actions one after the other on a started window, checking after each one. Gives the
// first broken rule, with the action that broke it, or nothing.
QString joue(Fenetre& fenetre, const std::uint8_t* data, std::size_t size);
