// The conversion as the page and its tests call it: the chosen file read in
// slices into the wasm heap (a slice at a time, so a large file is never
// held twice), converted there, the output handed back as a Blob of the
// exact bytes. Every text comes from the C++ side, already decoded.
var r2qTranche = 8 << 20;

Module['pret'] = new Promise(function (resolve) {
  if (runtimeInitialized) resolve();
  else Module['onRuntimeInitialized'] = resolve;
});

function r2qAppel(nom, types, valeurs) {
  return JSON.parse(ccall(nom, 'string', types, valeurs));
}

// fichier: a Blob (a File from the chooser or a drop), or null when none is
// chosen; progres(lus, taille) is told after each slice.
Module['Convertir'] = async function (fichier, nomEntree, nomSortie, progres) {
  var r = r2qAppel('r2q_verifier', ['string', 'string'], [fichier ? nomEntree : '', nomSortie]);
  if (r.etat) return r;
  var taille = fichier.size;
  var debut = ccall('r2q_entree', 'number', ['number'], [taille]) >>> 0;
  var lue = 0;
  if (debut) {
    try {
      for (var fait = 0; fait < taille;) {
        var tranche = new Uint8Array(await fichier.slice(fait, Math.min(taille, fait + r2qTranche)).arrayBuffer());
        if (!tranche.length) throw new Error('shorter than its size');
        HEAPU8.set(tranche, debut + fait);
        fait += tranche.length;
        if (progres) progres(fait, taille);
      }
      lue = 1;
    } catch (e) {
      // Gone or changed since it was chosen: the conversion says it cannot be opened.
    }
  }
  r = r2qAppel('r2q_convertir', ['string', 'string', 'number'], [nomEntree, nomSortie, lue]);
  if (r.etat === 'fait') {
    r.fichier = new Blob(r.morceaux.map(function (m) { return HEAPU8.subarray(m[0], m[0] + m[1]); }),
                         { type: 'application/octet-stream' });
  }
  ccall('r2q_liberer', null, [], []);
  return r;
};
