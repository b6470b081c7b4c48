#include "configuration/fichier.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace configuration {

std::string guillemets(const std::string& texte)
{
    return "« " + texte + " »";
}

namespace {

// What stands where a regular file was expected, as the messages say it.
std::string genre(mode_t mode)
{
    if (S_ISDIR(mode))
        return "c’est un dossier";
    if (S_ISFIFO(mode))
        return "c’est un tube nommé, pas un fichier ordinaire";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "c’est un périphérique, pas un fichier ordinaire";
    if (S_ISSOCK(mode))
        return "c’est une socket, pas un fichier ordinaire";
    return "ce n’est pas un fichier ordinaire";
}

// The file a path names once its symbolic links are followed, even when the last one points to no
// file yet: saving through a link replaces its target and keeps the link.
std::string cibleDe(const std::string& chemin)
{
    std::string cible = chemin;
    for (int liens = 0; liens < 40; ++liens) {
        struct stat etat;
        if (::lstat(cible.c_str(), &etat) != 0 || !S_ISLNK(etat.st_mode))
            return cible;
        char lien[PATH_MAX];
        const ssize_t taille = ::readlink(cible.c_str(), lien, sizeof lien);
        if (taille < 0 || static_cast<std::size_t>(taille) >= sizeof lien)
            return cible;
        const std::filesystem::path suite(std::string(lien, static_cast<std::size_t>(taille)));
        cible = suite.is_absolute() ? suite.string() : (std::filesystem::path(cible).parent_path() / suite).string();
    }
    throw Refus(cause(ELOOP));
}

std::string dossierDe(const std::string& cible)
{
    const std::filesystem::path dossier = std::filesystem::path(cible).parent_path();
    return dossier.empty() ? std::string(".") : dossier.string();
}

// Checks what stands at the path and where the file will go; returns the file to replace. Raises Refus
// with the cause alone.
std::string destination(const std::string& chemin)
{
    const std::string cible = cibleDe(chemin);
    const std::string dossier = dossierDe(cible);
    struct stat etat;
    if (::stat(dossier.c_str(), &etat) != 0) {
        const int erreur = errno;
        if (erreur == ENOENT) {
            std::error_code ignore;
            std::string absolu = std::filesystem::absolute(dossier, ignore).lexically_normal().string();
            if (absolu.size() > 1 && absolu.back() == '/')
                absolu.pop_back();
            throw Refus("le dossier " + guillemets(nomAffiche(absolu)) + " n’existe pas");
        }
        throw Refus(cause(erreur));
    }
    if (!S_ISDIR(etat.st_mode))
        throw Refus(cause(ENOTDIR));
    if (::stat(cible.c_str(), &etat) == 0) {
        if (!S_ISREG(etat.st_mode))
            throw Refus(genre(etat.st_mode));
        // The rename would replace a file that its owner made read-only: refused, as its permissions say.
        if (::access(cible.c_str(), W_OK) != 0)
            throw Refus(cause(errno));
    } else if (errno != ENOENT) {
        throw Refus(cause(errno));
    }
    return cible;
}

// A file made beside the one it will replace, removed unless it was renamed into place.
class FichierTemporaire
{
public:
    FichierTemporaire(const std::string& cible, mode_t mode) : m_cible(cible)
    {
        // Without a name where the file system allows it: a program killed in the middle of a save leaves
        // nothing behind. It gets its name through /proc once it is on the disk, just before the rename.
        if (::access("/proc/self/fd", X_OK) == 0) {
            m_fd = ::open(dossierDe(cible).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (m_fd >= 0)
                return;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                throw Refus(cause(errno));
        }
        nomme([&](const std::string& nom) {
            m_fd = ::open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return m_fd >= 0;
        });
    }
    ~FichierTemporaire()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_chemin.empty())
            ::unlink(m_chemin.c_str());
    }
    FichierTemporaire(const FichierTemporaire&) = delete;
    FichierTemporaire& operator=(const FichierTemporaire&) = delete;

    // Each step raises Refus with its cause; the destructor then removes the file.
    void ecrit(const std::string& contenu)
    {
        std::size_t fait = 0;
        while (fait < contenu.size()) {
            const ssize_t ecrit = ::write(m_fd, contenu.data() + fait, contenu.size() - fait);
            if (ecrit < 0 && errno == EINTR)
                continue;
            if (ecrit <= 0)
                throw Refus(cause(ecrit < 0 ? errno : EIO));
            fait += static_cast<std::size_t>(ecrit);
        }
    }
    // The replaced file's owner and group; refused, saying whose the file is, where this user may not
    // give them (only root gives a file away; a user gives it one of their own groups).
    void proprietaire(uid_t utilisateur, gid_t groupe)
    {
        if ((utilisateur == ::geteuid() && groupe == ::getegid()) || ::fchown(m_fd, utilisateur, groupe) == 0)
            return;
        const int erreur = errno;
        if (erreur != EPERM)
            throw Refus(cause(erreur));
        const auto nom = [](const char* quoi, const char* nom, unsigned numero) {
            return std::string(quoi) + " " + (nom != nullptr ? nomAffiche(nom) : "n° " + std::to_string(numero));
        };
        const passwd* compte = ::getpwuid(utilisateur);
        const group* leGroupe = ::getgrgid(groupe);
        throw Refus("le fichier appartient à " + nom("l’utilisateur", compte ? compte->pw_name : nullptr, utilisateur) +
                    " et " + nom("au groupe", leGroupe ? leGroupe->gr_name : nullptr, groupe) +
                    ", que ce programme ne peut pas lui garder en le remplaçant ; enregistrez-le sous un autre nom, "
                    "ou en tant que son propriétaire");
    }
    void permissions(mode_t mode)
    {
        if (::fchmod(m_fd, mode) != 0)
            throw Refus(cause(errno));
    }
    // On the disk, not in its cache: a disk that fills up or fails says so here, before the rename.
    void termine()
    {
        if (::fsync(m_fd) != 0)
            throw Refus(cause(errno));
        if (m_chemin.empty()) {
            const std::string ouvert = "/proc/self/fd/" + std::to_string(m_fd);
            nomme([&](const std::string& nom) {
                return ::linkat(AT_FDCWD, ouvert.c_str(), AT_FDCWD, nom.c_str(), AT_SYMLINK_FOLLOW) == 0;
            });
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw Refus(cause(errno));
    }
    void remplace()
    {
        if (::rename(m_chemin.c_str(), m_cible.c_str()) != 0)
            throw Refus(cause(errno));
        m_chemin.clear();
    }

private:
    // A free name beside the target, hidden: `cree` makes the file under the name it is given, or says
    // why not in errno.
    template <class Cree> void nomme(Cree cree)
    {
        const std::filesystem::path cible(m_cible);
        std::random_device hasard;
        for (int essai = 0; essai < 100; ++essai) {
            char suffixe[16];
            std::snprintf(suffixe, sizeof suffixe, ".%08x", static_cast<unsigned>(hasard()));
            const std::string nom = (cible.parent_path() / ("." + cible.filename().string() + suffixe)).string();
            if (cree(nom)) {
                m_chemin = nom;
                return;
            }
            if (errno != EEXIST)
                break;
        }
        throw Refus(cause(errno));
    }

    std::string m_cible;
    std::string m_chemin; // empty while the file has no name
    int m_fd = -1;
};

} // namespace

std::string nomAffiche(const std::string& nom)
{
    std::string result;
    for (std::size_t i = 0; i < nom.size(); ++i) {
        const auto octet = static_cast<unsigned char>(nom[i]);
        // U+0080 to U+009F, two bytes in UTF-8: a terminal takes some of them as commands too.
        const bool c1 = octet == 0xc2 && i + 1 < nom.size() && static_cast<unsigned char>(nom[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(nom[i + 1]) <= 0x9f;
        if (octet == '\n') {
            result += "\\n";
        } else if (octet == '\t') {
            result += "\\t";
        } else if (octet == '\r') {
            result += "\\r";
        } else if (octet < 0x20 || octet == 0x7f || c1) {
            char escaped[16];
            if (c1)
                std::snprintf(escaped, sizeof escaped, "\\x%02x\\x%02x", octet, static_cast<unsigned char>(nom[++i]));
            else
                std::snprintf(escaped, sizeof escaped, "\\x%02x", octet);
            result += escaped;
        } else {
            result += nom[i];
        }
    }
    return result;
}

std::string cause(int erreur)
{
    switch (erreur) {
    case EACCES:
    case EPERM:
        return "permission refusée";
    case ENOSPC:
    case EDQUOT:
        return "disque plein";
    case ENOENT:
        return "le dossier n’existe pas";
    case ENOTDIR:
        return "le chemin traverse un fichier qui n’est pas un dossier";
    case EROFS:
        return "le disque est en lecture seule";
    case EISDIR:
        return "c’est un dossier";
    case EIO:
        return "erreur d’entrée-sortie du disque";
    case ENAMETOOLONG:
        return "nom de fichier trop long";
    case EFBIG:
        return "fichier trop grand pour le disque";
    case ELOOP:
        return "trop de liens symboliques à suivre";
    default:
        return "erreur système " + std::to_string(erreur);
    }
}

std::string contenuDuFichier(const std::string& chemin, std::size_t maximum)
{
    const auto illisible = [](int erreur) {
        return Refus(erreur == ENOENT ? "ce fichier n’existe pas" : "il ne peut pas être lu (" + cause(erreur) + ")");
    };
    // A device is refused before it is opened: opening a serial port alone can reset the station behind
    // it. A named pipe goes on to the opening, which is what stands between the program and a pipe: one
    // may have been put in the file's place at any moment.
    struct stat etat;
    if (::stat(chemin.c_str(), &etat) != 0)
        throw illisible(errno);
    if (!S_ISREG(etat.st_mode) && !S_ISFIFO(etat.st_mode))
        throw Refus(genre(etat.st_mode));
    // Opened without waiting, then what was opened is checked: a named pipe opened so returns at once,
    // where a plain opening would wait for a writer for good.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw illisible(errno);
    struct Fermeture
    {
        int fd;
        ~Fermeture() { ::close(fd); }
    } fermeture{fd};
    if (::fstat(fd, &etat) != 0)
        throw illisible(errno);
    if (!S_ISREG(etat.st_mode))
        throw Refus(genre(etat.st_mode));
    std::string contenu(maximum + 1, '\0');
    std::size_t lu = 0;
    while (lu < contenu.size()) {
        const ssize_t octets = ::read(fd, contenu.data() + lu, contenu.size() - lu);
        if (octets < 0 && errno == EINTR)
            continue;
        if (octets < 0)
            throw illisible(errno);
        if (octets == 0)
            break;
        lu += static_cast<std::size_t>(octets);
    }
    contenu.resize(lu);
    return contenu;
}

namespace {

// The sentence of a save refused for a cause.
Refus nonEnregistree(const std::string& quoi, const std::string& chemin, const char* pourquoi)
{
    return Refus(quoi + " n’a pas été enregistrée dans " + guillemets(nomAffiche(chemin)) + " : " + pourquoi +
                 ". Aucun fichier n’a été modifié.");
}

} // namespace

void verifieDestination(const std::string& chemin, const std::string& quoi)
{
    try {
        destination(chemin);
    } catch (const Refus& refus) {
        throw nonEnregistree(quoi, chemin, refus.what());
    }
}

namespace {

// The saves under way, or -1 once an end signal is ending the program: a signal never cuts a save in
// the middle, and no save begins once the program is ending.
std::atomic<int> savesUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and changed by a signal handler");
// A signal that came during a save, obeyed when the last save ends.
volatile std::sig_atomic_t deferredSignal = 0;

bool endsNow()
{
    int none = 0;
    return savesUnderWay.compare_exchange_strong(none, -1);
}

extern "C" void onEndSignalAtOnce(int signal)
{
    if (endsNow())
        _exit(128 + signal);
    deferredSignal = signal;
    // The save may have ended between the two.
    if (endsNow())
        _exit(128 + signal);
}

class SaveUnderWay
{
public:
    SaveUnderWay()
    {
        int saves = savesUnderWay.load();
        while (saves < 0 || !savesUnderWay.compare_exchange_weak(saves, saves + 1)) {
            // Another thread is ending the program.
            if (saves < 0)
                for (;;)
                    ::pause();
        }
    }
    ~SaveUnderWay()
    {
        if (savesUnderWay.fetch_sub(1) == 1 && deferredSignal != 0 && endsNow())
            _exit(128 + deferredSignal);
    }
    SaveUnderWay(const SaveUnderWay&) = delete;
    SaveUnderWay& operator=(const SaveUnderWay&) = delete;
};

} // namespace

void endAtOnceOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = onEndSignalAtOnce;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t signaux;
    sigemptyset(&signaux);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction inherited = {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
        sigaddset(&signaux, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &signaux, nullptr);
}

std::string ecritAtomiquement(const std::string& chemin, const std::string& contenu, const std::string& quoi)
{
    const SaveUnderWay saving;
    std::string dossier;
    std::string remarque;
    try {
        const std::string cible = destination(chemin);
        dossier = dossierDe(cible);
        struct stat etat;
        const bool existe = ::stat(cible.c_str(), &etat) == 0;
        // A new file gets the usual permissions less the umask; a replaced one keeps its own, and its
        // owner and group: the new file is made by this program's user, and would take the place of a
        // file someone else owns (a save as root). Where they cannot be kept, nothing is replaced.
        FichierTemporaire temporaire(cible, existe ? etat.st_mode & 07777 : 0666);
        if (existe) {
            temporaire.proprietaire(etat.st_uid, etat.st_gid);
            temporaire.permissions(etat.st_mode & 07777);
        }
        temporaire.ecrit(contenu);
        temporaire.termine();
        temporaire.remplace();
        // The file's other names (hard links) still lead to the old content: the person is told.
        if (existe && etat.st_nlink > 1)
            remarque = guillemets(nomAffiche(chemin)) + " avait " +
                       (etat.st_nlink == 2 ? std::string("un autre nom")
                                           : std::to_string(etat.st_nlink - 1) + " autres noms") +
                       " (lien physique) : le nouveau contenu n’est que sous celui-ci, l’ancien reste sous " +
                       (etat.st_nlink == 2 ? "l’autre." : "les autres.");
    } catch (const Refus& refus) {
        throw nonEnregistree(quoi, chemin, refus.what());
    }
    // The rename on the disk too. The new file is in place already: a failure here cannot leave the old
    // one, and is not reported as a failed save.
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return remarque;
}

} // namespace configuration
