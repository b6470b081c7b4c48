#pragma once

// A card's configuration taken from the window as it shows it, and set back into the window the
// way a person would: through the controls, so that the window's own handlers compute the rest.

#include "configuration/configuration.h"

class TForm1;

// The window's state. Raises configuration::Refus, in French, when the address box does not hold
// a base address the window accepts: the window's values would then not match its text. The
// refusal starts with `refus`, which names what the person asked for and did not get:
// "La configuration n’a pas été enregistrée".
configuration::Configuration configurationDeLaFenetre(const TForm1& form, const std::string& refus);

// The card the window is set for.
configuration::Carte carteDeLaFenetre();

// Selects the card, types the address, sets each motor's boxes and turnout number, then the card
// number. The configuration must be one that configuration::lue accepts.
void appliqueConfiguration(TForm1& form, const configuration::Configuration& configuration);
