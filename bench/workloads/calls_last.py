# calls: 100 functions that subtract 1; a loop calls the last one defined (phvd) while n is above 0


def phaa(n):
    return n - 1


def phba(n):
    return n - 1


def phca(n):
    return n - 1


def phda(n):
    return n - 1


def phea(n):
    return n - 1


def phfa(n):
    return n - 1


def phga(n):
    return n - 1


def phha(n):
    return n - 1


def phia(n):
    return n - 1


def phja(n):
    return n - 1


def phka(n):
    return n - 1


def phla(n):
    return n - 1


def phma(n):
    return n - 1


def phna(n):
    return n - 1


def phoa(n):
    return n - 1


def phpa(n):
    return n - 1


def phqa(n):
    return n - 1


def phra(n):
    return n - 1


def phsa(n):
    return n - 1


def phta(n):
    return n - 1


def phua(n):
    return n - 1


def phva(n):
    return n - 1


def phwa(n):
    return n - 1


def phxa(n):
    return n - 1


def phya(n):
    return n - 1


def phza(n):
    return n - 1


def phab(n):
    return n - 1


def phbb(n):
    return n - 1


def phcb(n):
    return n - 1


def phdb(n):
    return n - 1


def pheb(n):
    return n - 1


def phfb(n):
    return n - 1


def phgb(n):
    return n - 1


def phhb(n):
    return n - 1


def phib(n):
    return n - 1


def phjb(n):
    return n - 1


def phkb(n):
    return n - 1


def phlb(n):
    return n - 1


def phmb(n):
    return n - 1


def phnb(n):
    return n - 1


def phob(n):
    return n - 1


def phpb(n):
    return n - 1


def phqb(n):
    return n - 1


def phrb(n):
    return n - 1


def phsb(n):
    return n - 1


def phtb(n):
    return n - 1


def phub(n):
    return n - 1


def phvb(n):
    return n - 1


def phwb(n):
    return n - 1


def phxb(n):
    return n - 1


def phyb(n):
    return n - 1


def phzb(n):
    return n - 1


def phac(n):
    return n - 1


def phbc(n):
    return n - 1


def phcc(n):
    return n - 1


def phdc(n):
    return n - 1


def phec(n):
    return n - 1


def phfc(n):
    return n - 1


def phgc(n):
    return n - 1


def phhc(n):
    return n - 1


def phic(n):
    return n - 1


def phjc(n):
    return n - 1


def phkc(n):
    return n - 1


def phlc(n):
    return n - 1


def phmc(n):
    return n - 1


def phnc(n):
    return n - 1


def phoc(n):
    return n - 1


def phpc(n):
    return n - 1


def phqc(n):
    return n - 1


def phrc(n):
    return n - 1


def phsc(n):
    return n - 1


def phtc(n):
    return n - 1


def phuc(n):
    return n - 1


def phvc(n):
    return n - 1


def phwc(n):
    return n - 1


def phxc(n):
    return n - 1


def phyc(n):
    return n - 1


def phzc(n):
    return n - 1


def phad(n):
    return n - 1


def phbd(n):
    return n - 1


def phcd(n):
    return n - 1


def phdd(n):
    return n - 1


def phed(n):
    return n - 1


def phfd(n):
    return n - 1


def phgd(n):
    return n - 1


def phhd(n):
    return n - 1


def phid(n):
    return n - 1


def phjd(n):
    return n - 1


def phkd(n):
    return n - 1


def phld(n):
    return n - 1


def phmd(n):
    return n - 1


def phnd(n):
    return n - 1


def phod(n):
    return n - 1


def phpd(n):
    return n - 1


def phqd(n):
    return n - 1


def phrd(n):
    return n - 1


def phsd(n):
    return n - 1


def phtd(n):
    return n - 1


def phud(n):
    return n - 1


def phvd(n):
    return n - 1


def calls(n):
    while n > 0:
        n = phvd(n)
    return n


print(calls(20000000))
