/* Writes small.jpg, a 16 x 8 colour ramp, through libjpeg: cc make_jpeg.c -ljpeg && ./a.out */
#include <stdio.h>
#include <jpeglib.h>

int main(void) {
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  unsigned char row[16 * 3];
  FILE* f = fopen("small.jpg", "wb");
  /* The error handler has to be in place before jpeg_create_compress, which can already report
     errors through it. */
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  /* The defaults depend on in_color_space, so it is set first; the quality call then replaces the
     default tables. */
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      /* Red runs from 0 to 240 and green from 0 to 224, so neither cast wraps. */
      row[x * 3] = (unsigned char)(x * 16);
      row[x * 3 + 1] = (unsigned char)(y * 32);
      row[x * 3 + 2] = 128;
    }
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return 0;
}
