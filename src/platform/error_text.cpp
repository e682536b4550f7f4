/*
 * Turns an errno value into a French reason for a failed file or device operation, with one fixed
 * text for each listed value; EACCES and EPERM share a text.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace zabo {

const char* error_text(int error) {
  switch (error) {
    case ENOENT:
      return "fichier introuvable";
    case EACCES:
    case EPERM:
      return "permission refusee";
    case EISDIR:
      return "c'est un repertoire";
    case ENOTDIR:
      return "un element du chemin n'est pas un repertoire";
    case ENOSPC:
      return "plus de place sur le disque";
    case EDQUOT:
      return "quota depasse";
    case EROFS:
      return "systeme de fichiers en lecture seule";
    case EIO:
      return "erreur d'entree-sortie";
    case EFBIG:
      return "fichier trop grand";
    case ENAMETOOLONG:
      return "nom trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EBADF:
      return "descripteur ferme";
    // Any other value gets the C library's own strerror text, which a later strerror call may
    // overwrite.
    default:
      return std::strerror(error);
  }
}

}  // namespace zabo
