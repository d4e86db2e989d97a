// The look button: the picture sharp, or as a 31 kHz monitor of the time drew
// it. Switches the module's picture at once (while it waits or after the show
// as well) and gives the look now shown, for the button's state and for the
// next run's command line (--look).
export function switchLook(module, look) {
  const next = look === 'crt' ? 'sharp' : 'crt';
  if (module) module._vorl_page_look(next === 'crt');
  return next;
}
