// Compiles against the package's declarations as a TypeScript host would use
// them; `npm run check-types` fails on any mismatch.
import { createNuvUtils, drawOsdOver, frameToRGBA, NuvUtilsError, PAL_FRAME_SIZE, readOsd } from 'nuvutils';
import type { NuvUtils, OsdPicture, RgbaPicture, StillOptions } from 'nuvutils';

async function use(targa: Uint8Array, canvas: ImageData, bitmap: Uint8Array): Promise<number> {
  const nuv: NuvUtils = await createNuvUtils({ simd: false });
  const options: StillOptions = { video: 'pal', antiFlicker: true, onProgress: (percent: number) => void percent };
  const frame = nuv.still(targa, options);
  nuv.stillFromRGBA(canvas.data, canvas.width, canvas.height, { video: 'ntsc' });
  const osd = nuv.osd(bitmap, { levels: [0, 4] });
  nuv.osdFromIndexed(new Uint8Array(32), 16, 2, [[255, 0, 0]], [1]);
  const shown: RgbaPicture = frameToRGBA(frame);
  const overlay: OsdPicture = readOsd(osd);
  drawOsdOver(shown, overlay, 0, 0);
  new ImageData(shown.data, shown.width, shown.height);
  new Blob([frame, osd]);
  try {
    nuv.still(targa, { video: 'ntsc' });
  } catch (error) {
    if (error instanceof NuvUtilsError) {
      return error.status + error.text.length;
    }
  }
  return frame.length === PAL_FRAME_SIZE ? overlay.levels[0] : 0;
}

void use;
