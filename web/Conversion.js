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
// more or fewer bytes than its size (Firefox reads the file as it is now).
async function r2qLire(fichier, debut, progres) {
  var taille = fichier.size, fait = 0;
  try {
    var lecteur = fichier.stream().getReader();
    for (;;) {
      var morceau = await lecteur.read();
      if (morceau.done) break;
      var octets = morceau.value;
      if (fait + octets.length > taille) {
        lecteur.cancel();
        return false;
      }
      HEAPU8.set(octets, debut + fait);
      fait += octets.length;
      if (progres) progres(fait, taille);
    }
  } catch (e) {
    return false;
  }
  return fait === taille;
}

// fichier: a Blob (a File from the chooser or a drop), or null when none is
// chosen; progres(lus, taille) is told as the bytes come.
Module['Convertir'] = async function (fichier, nomEntree, nomSortie, progres) {
  r2qNom(0, fichier ? nomEntree : '');
  r2qNom(1, nomSortie);
  var r = r2qAppel('r2q_verifier', ['number'], [fichier ? fichier.size : 0]);
  if (r.etat) return r;
  var debut = ccall('r2q_entree', 'number', ['number'], [fichier.size]) >>> 0;
  var lue = debut ? await r2qLire(fichier, debut, progres) : true;
  r = r2qAppel('r2q_convertir', ['number'], [lue ? 1 : 0]);
  if (r.etat === 'fait') {
    r.fichier = new Blob(r.morceaux.map(function (m) { return HEAPU8.subarray(m[0], m[0] + m[1]); }),
                         { type: 'text/csv' });
  }
  ccall('r2q_liberer', null, [], []);
  return r;
};
