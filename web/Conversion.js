// The conversion as the page and its tests call it: the chosen file read as
// a stream into the wasm heap (never held twice), converted there, the
// output handed back as a Blob of the exact bytes. Every text comes from the
// C++ side, already decoded.

Module['pret'] = new Promise(function (resolve) {
  if (runtimeInitialized) resolve();
  else Module['onRuntimeInitialized'] = resolve;
});

// The names go as UTF-16, as the browser holds them: a lone surrogate
// reaches the check as itself.
function r2qNom(quel, texte) {
  var debut = ccall('r2q_nom', 'number', ['number', 'number'], [quel, texte.length]) >>> 0;
  for (var i = 0; i < texte.length; i++) HEAPU16[(debut >>> 1) + i] = texte.charCodeAt(i);
}

function r2qAppel(nom, types, valeurs) {
  return JSON.parse(ccall(nom, 'string', types, valeurs));
}

// Reads the whole file into the heap at debut; false when the bytes are not
// the file's as chosen: a read refused (Chromium, once the file changed), or
// more or fewer bytes than its size (Firefox reads the file as it is now);
// also false, writing nothing more, once lecture.annulee is set.
// The pieces come into one buffer of ours, lent to the stream and given back
// by each read (the heap cannot be lent): no piece for the collector to
// free, and both browsers read faster than with pieces of their own.
async function r2qLire(lecture, debut) {
  var fichier = lecture.fichier, taille = fichier.size, fait = 0, lecteur, propre = true;
  try {
    lecteur = fichier.stream().getReader({ mode: 'byob' });
  } catch (e) {
    lecteur = fichier.stream().getReader();  // a browser without it
    propre = false;
  }
  var tampon = new ArrayBuffer(1 << 20);
  if (lecture.progres) lecture.progres(0, taille || 1);
  try {
    for (;;) {
      // One byte more than the size left: a file grown since is seen.
      var morceau = await (propre ? lecteur.read(new Uint8Array(tampon, 0, Math.min(tampon.byteLength, taille - fait + 1)))
                                  : lecteur.read());
      if (lecture.annulee) {
        lecteur.cancel();
        return false;
      }
      if (morceau.done) break;
      var octets = morceau.value;
      if (propre) tampon = octets.buffer;
      if (fait + octets.length > taille) {
        lecteur.cancel();
        return false;
      }
      HEAPU8.set(octets, debut + fait);
      fait += octets.length;
      if (lecture.progres) lecture.progres(fait, taille);
    }
  } catch (e) {
    return false;
  }
  return fait === taille;
}

// The read under way or done, of the one file the heap's input block is for.
var r2qLecture = null;
// A conversion holds the input block from its read to its end.
var r2qOccupe = false;

function r2qAbandonner() {
  if (r2qLecture) r2qLecture.annulee = true;
  r2qLecture = null;
}

// The file's bytes in the heap's input block: lue true when they are the
// file's as chosen, false when not, null when memory lacks.
function r2qCommencer(fichier, progres) {
  r2qAbandonner();
  var lecture = { fichier: fichier, annulee: false, progres: progres };
  var debut = ccall('r2q_entree', 'number', ['number'], [fichier.size]) >>> 0;
  lecture.lue = debut ? r2qLire(lecture, debut) : Promise.resolve(null);
  r2qLecture = lecture;
  return lecture;
}

// Reading starts as soon as the file is chosen, so that Convertir finds its
// bytes there: they are the file's as chosen. Nothing for a file over the
// largest: Convertir says so from its size.
Module['Lire'] = function (fichier, progres) {
  if (r2qOccupe) return null;
  if (r2qLecture && r2qLecture.fichier === fichier) return r2qLecture.lue;
  r2qAbandonner();
  if (!fichier || !(fichier.size <= ccall('r2q_taille_max', 'number', [], []))) return null;
  return r2qCommencer(fichier, progres).lue;
};

// The read under way or done (for the tests).
Module['lecture'] = function () { return r2qLecture; };

// Forgets the chosen file's bytes (another choice, none).
Module['Oublier'] = function () {
  if (!r2qOccupe) r2qAbandonner();
};

// Chromium refuses any read of a file changed since it was chosen: one byte
// tells, before the bytes read earlier are converted.
async function r2qInchange(fichier) {
  if (!fichier.size) return true;
  try {
    await fichier.slice(0, 1).arrayBuffer();
    return true;
  } catch (e) {
    return false;
  }
}

// fichier: a Blob (a File from the chooser or a drop), or null when none is
// chosen; progres(lus, taille) is told as the bytes come. The bytes read
// since the file was chosen (Module.Lire) are used once; a second
// conversion reads the file again.
Module['Convertir'] = async function (fichier, nomEntree, nomSortie, progres) {
  r2qNom(0, fichier ? nomEntree : '');
  r2qNom(1, nomSortie);
  var r = r2qAppel('r2q_verifier', ['number'], [fichier ? fichier.size : 0]);
  if (r.etat) return r;
  r2qOccupe = true;
  try {
    var lecture = r2qLecture && r2qLecture.fichier === fichier ? r2qLecture : r2qCommencer(fichier, null);
    lecture.progres = progres;
    var lue = await lecture.lue;
    if (lue === null) lue = true;  // no memory for it: the conversion says so
    else if (lue) lue = await r2qInchange(fichier);
    r2qLecture = null;
    r = r2qAppel('r2q_convertir', ['number'], [lue ? 1 : 0]);
    if (r.etat === 'fait') {
      r.fichier = new Blob(r.morceaux.map(function (m) { return HEAPU8.subarray(m[0], m[0] + m[1]); }),
                           { type: 'text/csv' });
    }
    ccall('r2q_liberer', null, [], []);
  } finally {
    r2qOccupe = false;
  }
  return r;
};
