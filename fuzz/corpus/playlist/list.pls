[playlist]
File1=/music/a.mp3
Title1=A
Length1=200
file2=b b.mp3
FILE3=sub/c=d.mp3
NumberOfEntries=3
Version=2
