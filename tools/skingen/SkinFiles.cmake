# The skin pictures that velquin_skingen draws, relative to VELQUIN_SKIN_DIR.
set(VELQUIN_SKIN_DIR "${PROJECT_BINARY_DIR}/res")
set(_skin_png_ids
    172 203 206
    207 208 209 210 213 217 220 221 227 228 229 230
    214 224 234
    215 216 218 222 223 225 232 233 235
    219 226 236
    239 248 249 252 253
    242 243 244 245 246 247
    275 276 277 278 279
    290 291 292 294 295
    296 297
    298 299 300 301 302 303 304 305)
set(_skin_bmp_ids 129 155 156 157 258 280)
# The application icon: icon/273.png is 256 pixels, icon/273-<size>.png the smaller sizes.
set(VELQUIN_ICON_SIZES 16 24 32 48 64 128)
set(VELQUIN_SKIN_FILES "icon/273.png")
foreach(_size IN LISTS VELQUIN_ICON_SIZES)
    list(APPEND VELQUIN_SKIN_FILES "icon/273-${_size}.png")
endforeach()
# Each picture at 1x and at 2x ("png/207@2x.png"), for screens of twice the density.
foreach(_id IN LISTS _skin_png_ids)
    list(APPEND VELQUIN_SKIN_FILES "png/${_id}.png" "png/${_id}@2x.png")
endforeach()
foreach(_id IN LISTS _skin_bmp_ids)
    list(APPEND VELQUIN_SKIN_FILES "bmp/${_id}.png" "bmp/${_id}@2x.png")
endforeach()
list(TRANSFORM VELQUIN_SKIN_FILES PREPEND "${VELQUIN_SKIN_DIR}/" OUTPUT_VARIABLE VELQUIN_SKIN_PATHS)
