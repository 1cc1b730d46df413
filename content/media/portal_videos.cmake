# The portal's sample videos, made at build time by the ffmpeg command from the painted
# pictures of the sample content and lavfi sources (nothing is downloaded):
#   skydome.mp4      the 360 stadium (equirectangular 2048x1024, 25 fps, 8 s, crowd sound)
#   hint.mp4         the searching hint: a phone sweeping over a floor grid (900x300)
#   portal_open.mp4  the opening effect: a gold ring bursting out of the doorway (512x1024)
#   goal_1921.mp4    the video hotspot: the first goal's picture, slowly zoomed, with a cheer
find_program(TERRACE_FFMPEG ffmpeg REQUIRED)
set(portal_media "${TERRACE_SAMPLE_CONTENT_DIR}/kzq/shared/portal/ZOT")
set(portal_video "${portal_media}/video")
set(ffmpeg ${TERRACE_FFMPEG} -hide_banner -loglevel error -y -threads 2)
set(h264 -c:v libx264 -preset veryfast -pix_fmt yuv420p -movflags +faststart)
set(crowd "anoisesrc=color=pink:amplitude=0.25:sample_rate=44100")

add_custom_command(
  OUTPUT "${portal_video}/skydome.mp4"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${portal_video}"
  COMMAND ${ffmpeg} -loop 1 -framerate 25 -i "${portal_media}/img/skydome.jpg" -f lavfi -i "${crowd}:duration=8"
          -vf "scale=2048:1024,hue=b='0.35*sin(2*PI*t/4)',format=yuv420p"
          -af "lowpass=f=900,tremolo=f=1.5:d=0.6,afade=t=in:d=0.5,afade=t=out:st=7.5:d=0.5" -t 8 ${h264} -crf 28 -g 25 -c:a aac -b:a 96k "${portal_video}/skydome.mp4"
  DEPENDS "${content_stamp}"
  COMMENT "Making the portal's 360 video"
  VERBATIM)

add_custom_command(
  OUTPUT "${portal_video}/hint.mp4"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${portal_video}"
  COMMAND ${ffmpeg} -f lavfi -i "color=c=0x0B4F57:s=900x300:r=25:d=3,drawgrid=w=60:h=60:t=2:c=0xF7F3E8@0.35" -loop 1 -framerate 25 -i "${portal_video}/frames/hint_phone.png"
          -filter_complex "[0:v][1:v]overlay=x='370+260*sin(2*PI*t/3)':y=70:shortest=1,format=yuv420p" -t 3 ${h264} -crf 24 "${portal_video}/hint.mp4"
  DEPENDS "${content_stamp}"
  COMMENT "Making the portal's hint video"
  VERBATIM)

add_custom_command(
  OUTPUT "${portal_video}/portal_open.mp4"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${portal_video}"
  COMMAND ${ffmpeg} -f lavfi -i "color=c=black:s=256x512:r=25:d=1.6"
          -vf "geq=r='227*clip(1-abs(hypot(X-W/2,Y-H/2)-T*220)/30,0,1)+11*(1-clip(T-0.6,0,1))':g='178*clip(1-abs(hypot(X-W/2,Y-H/2)-T*220)/30,0,1)+79*(1-clip(T-0.6,0,1))':b='60*clip(1-abs(hypot(X-W/2,Y-H/2)-T*220)/30,0,1)+87*(1-clip(T-0.6,0,1))',scale=512:1024,format=yuv420p"
          ${h264} -crf 24 "${portal_video}/portal_open.mp4"
  DEPENDS "${content_stamp}"
  COMMENT "Making the portal's opening effect"
  VERBATIM)

add_custom_command(
  OUTPUT "${portal_video}/goal_1921.mp4"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${portal_video}"
  COMMAND ${ffmpeg} -loop 1 -framerate 25 -i "${portal_video}/frames/goal_1921.jpg" -f lavfi -i "${crowd}:duration=4"
          -vf "zoompan=z='1+0.0012*on':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=1:s=1280x720:fps=25,format=yuv420p"
          -af "lowpass=f=1400,volume='0.3+0.7*t/4':eval=frame,afade=t=out:st=3.5:d=0.5" -t 4 ${h264} -crf 26 -c:a aac -b:a 96k "${portal_video}/goal_1921.mp4"
  DEPENDS "${content_stamp}"
  COMMENT "Making the portal's hotspot video"
  VERBATIM)

add_custom_target(terrace_portal_videos ALL DEPENDS
  "${portal_video}/skydome.mp4" "${portal_video}/hint.mp4" "${portal_video}/portal_open.mp4" "${portal_video}/goal_1921.mp4")
add_dependencies(terrace_portal_videos terrace_sample_content)
