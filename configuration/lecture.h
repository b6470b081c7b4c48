#pragma once

// The pieces of a .kzr file's reading and writing that other files holding cards share: a card's
// fields read as strictly as in a .kzr, each refusal naming the file and the field, and written in
// the same form.

#include "configuration/configuration.h"

#include <QJsonObject>
#include <QJsonValue>

#include <string>

namespace configuration {

// Reads the fields of one file. Each refusal is one message: `debut`, why, then `fin`.
class Lecteur
{
public:
    Lecteur(std::string debut, std::string fin) : m_debut(std::move(debut)), m_fin(std::move(fin)) {}

    [[noreturn]] void refuse(const std::string& pourquoi) const;
    // `ou` says where the field lies, after its name (" du moteur M3"); empty at the top.
    QJsonValue champ(const QJsonObject& objet, const char* nom, const std::string& ou) const;
    std::string chaine(const QJsonObject& objet, const char* nom, const std::string& ou = {}) const;
    bool booleen(const QJsonObject& objet, const char* nom, const std::string& ou) const;
    // A whole number within [minimum, maximum]; `plage` says the range in the message.
    int entier(const QJsonObject& objet, const char* nom, double minimum, double maximum,
               const std::string& plage) const;

private:
    std::string m_debut;
    std::string m_fin;
};

// A file's bytes: it must exist, be an ordinary readable file of at most tailleMaximale bytes
// (a larger one is noticed without reading it all).
std::string contenuDuFichier(const Lecteur& lecteur, const std::string& chemin);

// The JSON object of a file's text, at most tailleMaximale bytes, whose "format" is `format` and
// whose "version" is one this program reads; `quoi` names such a file in the refusals
// ("une configuration KZRcalcul").
QJsonObject racine(const Lecteur& lecteur, const std::string& contenu, const char* format, const std::string& quoi);

// A card's own fields in an object: carte, numero_carte, adresse_base and moteurs ("cv" is never
// read back).
Configuration champsDeLaCarte(const Lecteur& lecteur, const QJsonObject& objet);

// A JSON string, escaped as the format requires; UTF-8 passes as it is.
std::string chaineJson(const std::string& text);

// A card's own fields as lines of a JSON object, each after `marge`, the last ("cv") without a comma.
std::string champsJson(const Configuration& configuration, const std::string& marge);

} // namespace configuration
