#pragma once

// Reading a printed page back: the words of a PDF with their places, from pdftotext -bbox.

#include "feuille_enregistree.h"

#include <QList>
#include <QString>

struct Mot
{
    double x; // left edge, in PDF points from the page's left edge
    double y; // top edge, in PDF points from the page's top edge
    QString text;
    double right = 0; // right and bottom edges, in PDF points
    double bottom = 0;
    int page = 1; // from 1
};

struct PagePdf
{
    int pages = 0;
    QList<Mot> mots;
    double width = 0; // size of the (first) page, in PDF points
    double height = 0;
};

PagePdf litPdf(const QString& path);

// Runs a program to its end and gives what it printed.
QString sortieDe(const QString& program, const QStringList& arguments);

// Checks that the page holds every text that the sheet drew, each at its place, one dot standing
// for 1/600 inch, measured from the motor label "M1". Gives what is wrong, or nothing.
QString ecartAuxPlaces(const PagePdf& page, const QList<Texte>& textes);
