#pragma once

// Root reads and writes through any file permission. For as long as this object lives, the test
// process does not: it drops the capabilities that bypass permissions from its effective set (or
// those it is given), and takes them back at the end. For a user who is not root it changes nothing.

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class SansPrivileges
{
public:
    // `capacites`: those dropped; CAP_CHOWN alone makes root a user who cannot give a file away.
    explicit SansPrivileges(std::initializer_list<int> capacites = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    {
        if (syscall(SYS_capget, &m_entete, m_avant) != 0)
            return;
        __user_cap_data_struct apres[2] = {m_avant[0], m_avant[1]};
        for (const int capacite : capacites)
            apres[capacite / 32].effective &= ~(1u << (capacite % 32));
        m_change = syscall(SYS_capset, &m_entete, apres) == 0;
    }
    ~SansPrivileges()
    {
        if (m_change)
            syscall(SYS_capset, &m_entete, m_avant);
    }
    SansPrivileges(const SansPrivileges&) = delete;
    SansPrivileges& operator=(const SansPrivileges&) = delete;

private:
    __user_cap_header_struct m_entete{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_avant[2] = {};
    bool m_change = false;
};
